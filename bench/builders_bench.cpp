// The command builders against the same commands made with std::string joins,
// std::ostringstream, snprintf into a stack buffer, fmt and QString::arg.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "allocation_counter.h"
#include "bench_host.h"
#include <zorv/zorv_script_helper.h>

#if ZORV_BENCH_HAVE_FMT
#  include <fmt/format.h>
#endif
#if ZORV_BENCH_HAVE_QT
#  include <QString>
#endif

namespace {

// The event handlers do nothing because the benchmarks call the builders directly and send this
// script no event.
class bench_script : public zorv_script_helper {
public:
    // The folder is the same text as kPath, which the peers put before the file name. Change both
    // together, or the two sides work on different input.
    explicit bench_script(zorv_client_callback* hostCallback) : zorv_script_helper(hostCallback, "panels") {}
    void onControlEvent(control_notify&) override {}
    int onStatusEvent(status_notify&) override { return 0; }
    zorv_string onParentCommand(parent_notify&) override { return zorv_string(); }
    void onPointerEvent(void*) override {}
};

// Shared by the variants, so that a difference in time comes from the way of building and not from
// the text. The peers get plain C strings, whose lengths they must find themselves unless the
// compiler already knows them.
const char* const kPanel = "1";
const char* const kControl = "121";
const char* const kProperty = "text";
const char* const kValue = "Hello panel";
const char* const kFile = "p1.zorv_ui";
const char* const kPath = "panels";
const char* const kFilter = "alm_";

using allocation_counter::measure;

// Ours: the builders, sending to the smallest host.
void BM_Ours(benchmark::State& state, char form) {
    // Made without replies, this host answers TG and XI with null. The forms 'G' and 'X' therefore
    // time the command and the handling of a missing answer, not the reading of a reply text.
    bench_host host;
    bench_script script(&host);
    // Made before the loop, so that turning the C strings into zorv_strings is neither timed nor
    // counted as allocations.
    const zorv_string panel(kPanel), control(kControl), property(kProperty), value(kValue), file(kFile),
        filter(kFilter), none;
    // The form is chosen once, outside the timed loop. The peers choose theirs again in each
    // iteration, which adds a switch to their time.
    switch (form) {
        case 'P': measure(state, [&] { script.panelShow(panel, file, none); }); break;
        case 'T': measure(state, [&] { script.textPut(property, value, panel, control); }); break;
        case 'G': measure(state, [&] {
                      // Declared inside the body, so making and destroying the result string
                      // belongs to each iteration.
                      zorv_string out;
                      script.textGet(property, panel, control, out);
                  });
                  break;
        case 'X': measure(state, [&] { benchmark::DoNotOptimize(script.listControls(panel, filter)); }); break;
        // The peers write this false as the final 0 of IW, and the true of sendRR below as 'ADD'.
        case 'W': measure(state, [&] { script.sendIW(6, value, 2, false); }); break;
        case 'R': measure(state, [&] { script.sendRR(15, 1, 12, true); }); break;
    }
    // Uses what the host stored, so that the compiler cannot regard the sending as without effect.
    benchmark::DoNotOptimize(host.lastLength);
}

// Starting from a std::string makes each + a string join. The form 'T', for example, gives TP
// 'text=Hello panel' '1' '121', and the same letter must give the same text in each peer.
std::string stdString(char form) {
    switch (form) {
        case 'P': return std::string("PS '") + kPanel + "' '" + kPath + "/" + kFile + "'";
        case 'T': return std::string("TP '") + kProperty + "=" + kValue + "' '" + kPanel + "' '" + kControl + "'";
        case 'G': return std::string("TG '") + kPanel + "' '" + kControl + "' '" + kProperty + "'";
        case 'X': return std::string("XI '") + kPanel + "' '" + kFilter + "'";
        case 'W': return "IW " + std::to_string(6) + " '" + kValue + "' " + std::to_string(2) + " " + std::to_string(0);
        // Stands for 'R', the only registered form without a case of its own.
        default: return "RR " + std::to_string(15) + " " + std::to_string(1) + " " + std::to_string(12) + " 'ADD'";
    }
}

// A new stream is made for each command, so its construction is part of what is timed.
std::string stream(char form) {
    std::ostringstream out;
    switch (form) {
        case 'P': out << "PS '" << kPanel << "' '" << kPath << "/" << kFile << "'"; break;
        case 'T': out << "TP '" << kProperty << "=" << kValue << "' '" << kPanel << "' '" << kControl << "'"; break;
        case 'G': out << "TG '" << kPanel << "' '" << kControl << "' '" << kProperty << "'"; break;
        case 'X': out << "XI '" << kPanel << "' '" << kFilter << "'"; break;
        case 'W': out << "IW " << 6 << " '" << kValue << "' " << 2 << " " << 0; break;
        default: out << "RR " << 15 << " " << 1 << " " << 12 << " 'ADD'"; break;
    }
    return out.str();
}

// Takes the array by reference so that sizeof gives 256; for a plain pointer it would give the
// pointer's size. The longest command here, the TP one, has 31 characters, so none is cut.
int printf32(char form, char (&area)[256]) {
    switch (form) {
        case 'P': return std::snprintf(area, sizeof area, "PS '%s' '%s/%s'", kPanel, kPath, kFile);
        case 'T': return std::snprintf(area, sizeof area, "TP '%s=%s' '%s' '%s'", kProperty, kValue, kPanel, kControl);
        case 'G': return std::snprintf(area, sizeof area, "TG '%s' '%s' '%s'", kPanel, kControl, kProperty);
        case 'X': return std::snprintf(area, sizeof area, "XI '%s' '%s'", kPanel, kFilter);
        case 'W': return std::snprintf(area, sizeof area, "IW %d '%s' %d %d", 6, kValue, 2, 0);
        default: return std::snprintf(area, sizeof area, "RR %d %d %d 'ADD'", 15, 1, 12);
    }
}

void BM_StdString(benchmark::State& state, char form) {
    // The returned string is destroyed within the iteration, so its release is timed as well as
    // its making.
    measure(state, [&] { benchmark::DoNotOptimize(stdString(form)); });
}
void BM_Ostringstream(benchmark::State& state, char form) {
    measure(state, [&] { benchmark::DoNotOptimize(stream(form)); });
}
void BM_Snprintf(benchmark::State& state, char form) {
    char area[256];
    // One area serves all iterations. Both the returned length and the area are marked as used,
    // since otherwise the compiler might drop the formatting.
    measure(state, [&] {
        benchmark::DoNotOptimize(printf32(form, area));
        benchmark::DoNotOptimize(area);
    });
}

#if ZORV_BENCH_HAVE_FMT
std::string viaFmt(char form) {
    switch (form) {
        case 'P': return fmt::format("PS '{}' '{}/{}'", kPanel, kPath, kFile);
        case 'T': return fmt::format("TP '{}={}' '{}' '{}'", kProperty, kValue, kPanel, kControl);
        case 'G': return fmt::format("TG '{}' '{}' '{}'", kPanel, kControl, kProperty);
        case 'X': return fmt::format("XI '{}' '{}'", kPanel, kFilter);
        case 'W': return fmt::format("IW {} '{}' {} {}", 6, kValue, 2, 0);
        default: return fmt::format("RR {} {} {} 'ADD'", 15, 1, 12);
    }
}
void BM_Fmt(benchmark::State& state, char form) {
    measure(state, [&] { benchmark::DoNotOptimize(viaFmt(form)); });
}
#endif

#if ZORV_BENCH_HAVE_QT
QString viaQt(char form) {
    switch (form) {
        case 'P': return QString("PS '%1' '%2/%3'").arg(kPanel, kPath, kFile);
        case 'T': return QString("TP '%1=%2' '%3' '%4'").arg(kProperty, kValue, kPanel, kControl);
        case 'G': return QString("TG '%1' '%2' '%3'").arg(kPanel, kControl, kProperty);
        case 'X': return QString("XI '%1' '%2'").arg(kPanel, kFilter);
        // Each chained arg() fills the lowest-numbered marker left and returns a new string, so IW
        // takes four steps. The text-only forms above fill their markers in a single call.
        case 'W': return QString("IW %1 '%2' %3 %4").arg(6).arg(kValue).arg(2).arg(0);
        default: return QString("RR %1 %2 %3 'ADD'").arg(15).arg(1).arg(12);
    }
}
void BM_QString(benchmark::State& state, char form) {
    // The QString is left in UTF-16, which favours Qt: a host needs 8-bit text.
    measure(state, [&] { benchmark::DoNotOptimize(viaQt(form)); });
}
#endif

#define ZORV_BUILDER_BENCHMARKS(name, form)                             \
    BENCHMARK_CAPTURE(BM_Ours, name, form);                              \
    BENCHMARK_CAPTURE(BM_StdString, name, form);                         \
    BENCHMARK_CAPTURE(BM_Ostringstream, name, form);                     \
    BENCHMARK_CAPTURE(BM_Snprintf, name, form);

// The letter must be one that the switches know. With an unknown one BM_Ours would measure
// nothing, while the peers would fall to their default and build RR.
ZORV_BUILDER_BENCHMARKS(PS, 'P')
ZORV_BUILDER_BENCHMARKS(TP, 'T')
ZORV_BUILDER_BENCHMARKS(TG, 'G')
ZORV_BUILDER_BENCHMARKS(XI, 'X')
ZORV_BUILDER_BENCHMARKS(IW, 'W')
ZORV_BUILDER_BENCHMARKS(RR, 'R')

#define ZORV_PEER_BENCHMARKS(function)   \
    BENCHMARK_CAPTURE(function, PS, 'P'); \
    BENCHMARK_CAPTURE(function, TP, 'T'); \
    BENCHMARK_CAPTURE(function, TG, 'G'); \
    BENCHMARK_CAPTURE(function, XI, 'X'); \
    BENCHMARK_CAPTURE(function, IW, 'W'); \
    BENCHMARK_CAPTURE(function, RR, 'R');

#if ZORV_BENCH_HAVE_FMT
ZORV_PEER_BENCHMARKS(BM_Fmt)
#endif
#if ZORV_BENCH_HAVE_QT
ZORV_PEER_BENCHMARKS(BM_QString)
#endif

}  // namespace
