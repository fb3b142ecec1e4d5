#include "module_wire.h"

#include "text_escape.h"

namespace module_wire {

namespace {

using json = nlohmann::json;

std::string lineOf(const json& value) { return value.dump(-1, ' ', true, json::error_handler_t::replace) + "\n"; }

std::string unwire(const json& value) {
    std::string out, expected;
    if (!value.is_string() || !unescapeText(value.get<std::string>(), out, expected)) return "";
    return out;
}

json parsed(const std::string& line) { return json::parse(line, nullptr, false); }

}  // namespace

std::string takeRequest(const std::string& scenarioLine) {
    return lineOf({{"op", "take"}, {"line", escapeText(scenarioLine)}});
}

std::string finishRequest() { return lineOf({{"op", "finish"}}); }

request readRequest(const std::string& text) {
    const json value = parsed(text);
    request read;
    if (!value.is_object() || !value.contains("op") || !value["op"].is_string()) return read;
    const std::string op = value["op"].get<std::string>();
    if (op == "take") {
        read.what = request::op::take;
        read.line = unwire(value.value("line", json()));
    } else if (op == "finish") {
        read.what = request::op::finish;
    }
    return read;
}

std::string entryMessage(const trace_entry& entry) {
    return lineOf({{"entry",
                    {static_cast<int>(entry.kind), escapeText(entry.text), escapeText(entry.detail), entry.ok,
                     entry.replyOut}}});
}

std::string callMessage(const std::string& what) { return lineOf({{"call", escapeText(what)}}); }

std::string idleMessage() { return lineOf({{"idle", true}}); }

std::string doneMessage(const done_answer& done) {
    json commands = json::array();
    for (const std::string& command : done.commands) commands.push_back(escapeText(command));
    json body = {{"loaded", done.loaded}, {"alive", done.alive}, {"commands", commands}};
    if (!done.crashed.empty()) body["crashed"] = escapeText(done.crashed);
    if (!done.loadError.empty()) body["loadError"] = escapeText(done.loadError);
    if (!done.error.empty()) body["error"] = escapeText(done.error);
    if (done.parent) body["reply"] = done.reply ? json(escapeText(*done.reply)) : json(nullptr);
    if (!done.state.is_null()) body["state"] = done.state;
    return lineOf({{"done", body}});
}

message readMessage(const std::string& line) {
    message read;
    if (line.rfind(kCrashPrefix, 0) == 0) {
        read.what = message::kind::crash;
        read.text = line.substr(std::string(kCrashPrefix).size());
        return read;
    }
    json value = parsed(line);
    if (!value.is_object()) return read;
    if (value.contains("entry")) {
        const json& entry = value["entry"];
        if (!entry.is_array() || entry.size() != 5 || !entry[0].is_number_integer() || !entry[3].is_boolean() ||
            !entry[4].is_boolean()) {
            return read;
        }
        read.what = message::kind::entry;
        read.entry = {static_cast<trace_kind>(entry[0].get<int>()), unwire(entry[1]), unwire(entry[2]),
                      entry[3].get<bool>(), entry[4].get<bool>()};
    } else if (value.contains("call")) {
        read.what = message::kind::call;
        read.text = unwire(value["call"]);
    } else if (value.contains("idle")) {
        read.what = message::kind::idle;
    } else if (value.contains("done") && value["done"].is_object()) {
        json& done = value["done"];
        read.what = message::kind::done;
        read.done.loaded = done.value("loaded", true);
        read.done.alive = done.value("alive", false);
        if (done.contains("crashed")) read.done.crashed = unwire(done["crashed"]);
        if (done.contains("loadError")) read.done.loadError = unwire(done["loadError"]);
        if (done.contains("error")) read.done.error = unwire(done["error"]);
        for (const json& command : done.value("commands", json::array())) read.done.commands.push_back(unwire(command));
        if (done.contains("reply")) {
            read.done.parent = true;
            if (!done["reply"].is_null()) read.done.reply = unwire(done["reply"]);
        }
        if (done.contains("state")) read.done.state = std::move(done["state"]);
    }
    return read;
}

}  // namespace module_wire
