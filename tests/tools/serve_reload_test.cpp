// zorv-host serve --watch: the module file replaced by a new build while the session
// runs. The served file is a copy of one build of a small script; the tests put the
// other build (a press writes index 2, not 1), or a file that is no module, in its
// place, as linkers do (written beside it, then renamed over it) or in place in
// pieces, and watch the session through the API as the page does.
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#if defined(_WIN32)
#  include <process.h>
#else
#  include <unistd.h>
#endif

#include "panel_server.h"

namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;

int processId() {
#if defined(_WIN32)
    return _getpid();
#else
    return getpid();
#endif
}

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ServeReload : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("zorv-reload-" + std::to_string(processId()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        served = folder / ("served" + fs::path(ZORV_RELOAD_MODULE_1).extension().string());
        fs::copy_file(ZORV_RELOAD_MODULE_1, served);
        // A build a moment later may have the same size and, on a file system with coarse
        // times, the same modification time: the served copy is dated well before it.
        fs::last_write_time(served, fs::last_write_time(served) - std::chrono::hours(1));
        serve_options options;
        options.session.module.modulePath = served.string();
        options.session.module.program = ZORV_HOST_PROGRAM;
        options.session.descriptions.push_back(builtInPanelDescription());
        options.watch = true;
        options.watchPoll = std::chrono::milliseconds(50);
        options.watchSettle = std::chrono::milliseconds(2000);
        server = std::make_unique<panel_server>(options);
        ASSERT_TRUE(server->ready()) << server->error();
        serving = std::thread([this] { server->run(); });
        client = std::make_unique<httplib::Client>("127.0.0.1", server->port());
        client->set_read_timeout(std::chrono::seconds(20));
    }
    void TearDown() override {
        if (server) {
            server->stop();
            serving.join();
            server.reset();
        }
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    httplib::Headers withToken() const { return {{"X-Zorv-Token", server->token()}}; }
    json caused(const json& event) {
        const httplib::Result result = client->Post("/api/events", withToken(), event.dump(), "application/json");
        EXPECT_TRUE(result);
        if (!result) return json();
        EXPECT_EQ(result->status, 200) << result->body;
        return json::parse(result->body)["caused"];
    }
    std::vector<std::string> commands(const json& event) {
        std::vector<std::string> out;
        for (const json& entry : caused(event)) {
            if (entry["kind"] == "command") out.push_back(entry["text"]);
        }
        return out;
    }
    json state() {
        const httplib::Result result = client->Get("/api/state", withToken());
        return result && result->status == 200 ? json::parse(result->body) : json();
    }
    // Waits (30 s at most) until reload `count` is told; its outcome, or null.
    json reloadNumber(int count) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (int tries = 0; tries < 3000 && std::chrono::steady_clock::now() < deadline; ++tries) {
            const json now = state();
            if (now.is_object() && now["reload"].is_object() && now["reload"]["count"] == count) return now["reload"];
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return nullptr;
    }
    // As a linker writes its output: beside the file, then renamed over it.
    void replaceBy(const std::string& text) {
        const fs::path beside = served.string() + ".partial";
        std::ofstream(beside, std::ios::binary) << text;
        fs::rename(beside, served);
    }
    void typeAndPress(const std::string& text) {
        caused({{"type", "set"}, {"panel", "1"}, {"control", "121"}, {"property", "text"}, {"value", text}});
        EXPECT_EQ(commands({{"type", "press"}, {"panel", "1"}, {"control", "111"}}),
                  (std::vector<std::string>{"TG '1' '121' 'text'", "IW 6 '" + text + "' 1 0"}));
    }
    std::vector<std::string> fileNames() const {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::string deviceText(const json& state, const std::string& index) {
        for (const json& device : state["devices"]) {
            if (device["id"] == 6 && device["texts"].contains(index)) return device["texts"][index];
        }
        return "";
    }
    static std::string entryText(const json& state) {
        for (const json& control : state["panels"][0]["controls"]) {
            if (control["id"] == "121") return control["properties"].value("text", "");
        }
        return "";
    }

    fs::path folder;
    fs::path served;
    std::unique_ptr<panel_server> server;
    std::thread serving;
    std::unique_ptr<httplib::Client> client;
};

TEST_F(ServeReload, ANewBuildTakesOverWithTheSessionReplayed) {
    typeAndPress("kept");
    EXPECT_TRUE(state()["reload"].is_null());
    replaceBy(contents(ZORV_RELOAD_MODULE_2));
    const json reload = reloadNumber(1);
    ASSERT_TRUE(reload.is_object()) << "no reload was told";
    EXPECT_TRUE(reload["ok"]) << reload;
    // The replayed press now writes index 2: the one difference.
    ASSERT_EQ(reload["differences"].size(), 1u) << reload;
    EXPECT_NE(reload["differences"][0].get<std::string>().find("IW 6 'kept' 2 0"), std::string::npos) << reload;
    const json after = state();
    EXPECT_TRUE(after["loaded"]);
    EXPECT_EQ(entryText(after), "kept");
    EXPECT_EQ(deviceText(after, "2"), "kept");
    EXPECT_EQ(deviceText(after, "1"), "");  // a fresh host: the old build's write is gone
    EXPECT_EQ(commands({{"type", "press"}, {"panel", "1"}, {"control", "111"}}),
              (std::vector<std::string>{"TG '1' '121' 'text'", "IW 6 'kept' 2 0"}));
    // The old script was unloaded before the new build's entries joined the trace.
    const std::string trace = client->Get("/api/trace", withToken())->body;
    const std::size_t unloaded = trace.rfind("AS"), reloaded = trace.find("reload 1 of");
    ASSERT_NE(reloaded, std::string::npos) << trace;
    EXPECT_LT(unloaded, reloaded) << trace;
    // Unchanged since: no second reload.
    std::this_thread::sleep_for(std::chrono::milliseconds(1300));
    EXPECT_EQ(state()["reload"]["count"], 1);
    // Once the server has stopped, the folder holds the served file alone: no module's
    // process left a file of its own beside it.
    server->stop();
    serving.join();
    server.reset();
    EXPECT_EQ(fileNames(), std::vector<std::string>{served.filename().string()});
}

// A long life is replayed from the session's files; the actions that now send other
// commands are all counted, the first 100 listed (actions 2 to 101: the set sends
// nothing either way) and the rest told by their number.
TEST_F(ServeReload, ALongLifeIsReplayedAndItsDifferencesCounted) {
    typeAndPress("long");
    for (int i = 1; i < 150; ++i) commands({{"type", "press"}, {"panel", "1"}, {"control", "111"}});
    EXPECT_EQ(state()["lifeActions"], 151);
    replaceBy(contents(ZORV_RELOAD_MODULE_2));
    const json reload = reloadNumber(1);
    ASSERT_TRUE(reload.is_object()) << "no reload was told";
    EXPECT_TRUE(reload["ok"]) << reload;
    EXPECT_EQ(reload["differences"].size(), 100u);
    EXPECT_EQ(reload["text"], "the new build is loaded and the 151 actions of the session so far replayed: 150 of them "
                              "now send other commands");
    const json after = state();
    EXPECT_EQ(after["lifeActions"], 151);
    EXPECT_EQ(deviceText(after, "2"), "long");
    const std::string trace = client->Get("/api/trace", withToken())->body;
    EXPECT_NE(trace.find("!! problem: reload 1: and 50 more actions send other commands"), std::string::npos) << trace;
    EXPECT_NE(trace.find("reload 1: action 101 (press 1 111 pressed) now sends"), std::string::npos);
    EXPECT_EQ(trace.find("reload 1: action 102 (press 1 111 pressed) now sends"), std::string::npos);
}

TEST_F(ServeReload, ABuildThatDoesNotLoadLeavesTheOldScriptWithTheReason) {
    typeAndPress("old");
    replaceBy("this is no module\n");
    const json failed = reloadNumber(1);
    ASSERT_TRUE(failed.is_object()) << "no reload was told";
    EXPECT_FALSE(failed["ok"]);
    EXPECT_NE(failed["text"].get<std::string>().find("does not load"), std::string::npos) << failed;
    EXPECT_NE(failed["text"].get<std::string>().find("the old script is kept"), std::string::npos) << failed;
    // The reason names the served file, not any copy of it a module's process made.
    EXPECT_NE(failed["text"].get<std::string>().find(served.string()), std::string::npos) << failed;
    EXPECT_EQ(failed["text"].get<std::string>().find(".zorv-host-"), std::string::npos) << failed;
    const json kept = state();
    EXPECT_TRUE(kept["loaded"]);
    EXPECT_EQ(deviceText(kept, "1"), "old");
    bool told = false;
    for (const json& problem : kept["problems"]) told = told || problem.get<std::string>().find("reload 1") != std::string::npos;
    EXPECT_TRUE(told) << kept["problems"];
    typeAndPress("still old");  // the old build's behaviour, on the server that went on
    // The next good build is taken.
    replaceBy(contents(ZORV_RELOAD_MODULE_2));
    const json reload = reloadNumber(2);
    ASSERT_TRUE(reload.is_object()) << "no second reload was told";
    EXPECT_TRUE(reload["ok"]) << reload;
    EXPECT_EQ(entryText(state()), "still old");
}

TEST_F(ServeReload, AHalfWrittenFileIsNotLoaded) {
    typeAndPress("typed");
    const std::string build = contents(ZORV_RELOAD_MODULE_2);
    ASSERT_GT(build.size(), 1000u);
    // In place, as a copy does: the first half, a pause well within the settle time,
    // then the rest.
    std::ofstream out(served, std::ios::binary | std::ios::trunc);
    out.write(build.data(), static_cast<std::streamsize>(build.size() / 2));
    out.flush();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(state()["reload"].is_null()) << "a half-written file was taken up";
    out.write(build.data() + build.size() / 2, static_cast<std::streamsize>(build.size() - build.size() / 2));
    out.close();
    const json reload = reloadNumber(1);
    ASSERT_TRUE(reload.is_object()) << "no reload was told";
    EXPECT_TRUE(reload["ok"]) << reload;  // the first reload was of the whole file
    EXPECT_EQ(entryText(state()), "typed");
    EXPECT_EQ(commands({{"type", "press"}, {"panel", "1"}, {"control", "111"}}),
              (std::vector<std::string>{"TG '1' '121' 'text'", "IW 6 'typed' 2 0"}));
}

TEST_F(ServeReload, AReloadAfterAnUnloadOnlyChecksTheNewBuild) {
    EXPECT_EQ(commands({{"type", "unload"}}), std::vector<std::string>{"AS"});
    replaceBy(contents(ZORV_RELOAD_MODULE_2));
    const json reload = reloadNumber(1);
    ASSERT_TRUE(reload.is_object()) << "no reload was told";
    EXPECT_TRUE(reload["ok"]) << reload;
    EXPECT_FALSE(state()["loaded"]);
    caused({{"type", "load"}});
    caused({{"type", "set"}, {"panel", "1"}, {"control", "121"}, {"property", "text"}, {"value", "new"}});
    EXPECT_EQ(commands({{"type", "press"}, {"panel", "1"}, {"control", "111"}}),
              (std::vector<std::string>{"TG '1' '121' 'text'", "IW 6 'new' 2 0"}));
}

#if defined(_WIN32)
// The module's process loads a copy beside the module; one left by a process that was
// ended outright goes when the next copy is made, and a file that only looks like one
// stays.
TEST_F(ServeReload, ACopyLeftByAnEndedProcessIsRemovedAndOtherFilesStay) {
    const std::string copyOfAnEnded = served.filename().string() + ".zorv-host-4294967292";  // no process has it
    const std::string notACopy = served.filename().string() + ".zorv-host-notes";
    std::ofstream(folder / copyOfAnEnded, std::ios::binary) << "left";
    std::ofstream(folder / notACopy, std::ios::binary) << "kept";
    typeAndPress("first");
    replaceBy(contents(ZORV_RELOAD_MODULE_2));
    const json reload = reloadNumber(1);
    ASSERT_TRUE(reload.is_object()) << "no reload was told";
    EXPECT_TRUE(reload["ok"]) << reload;
    EXPECT_FALSE(fs::exists(folder / copyOfAnEnded));
    EXPECT_TRUE(fs::exists(folder / notACopy));
}
#endif

}  // namespace
