// zorv_string operations against std::string and QString doing the same.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "allocation_counter.h"
#include <zorv/zorv_string.h>
#include <zorv/zorv_stringlist.h>

#if ZORV_BENCH_HAVE_QT
#  include <QString>
#  include <QStringList>
#endif

namespace {

using allocation_counter::measure;

// One marker to fill: with "1" for %1 the result is "XI '1' 'alm_'". The benchmarks of each
// library start from these same literals, so a change here shifts all of them together.
const char* const kOneMarker = "XI '%1' 'alm_'";
// Single digits matter here: stdArg searches for the plain text "%1", which would also match the
// start of "%10".
const char* const kNineMarkers = "%1 %2 %3 %4 %5 %6 %7 %8 %9";
const char* const kReply = "text=Hello panel";

// Builds the list text without a trailing comma: 3 gives "alm_0,alm_1,alm_2", and 0 gives an empty
// string. For 1000 the text is 7889 characters long.
std::string identifiers(int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += (i ? "," : "") + std::string("alm_") + std::to_string(i);
    return out;
}

// std::string has no arg(): the plain replacement of the lowest marker.
std::string stdArg(const std::string& format, const std::string& marker, const std::string& value) {
    // Works on a copy, so the caller's format survives for the next iteration. One occurrence at
    // most is replaced, and a format without the marker comes back unchanged.
    std::string out = format;
    const std::size_t at = out.find(marker);
    if (at != std::string::npos) out.replace(at, marker.size(), value);
    return out;
}

void BM_Arg1_Ours(benchmark::State& state) {
    // Both strings are built outside the lambda, so converting the literals is not part of the
    // repeated work.
    const zorv_string format(kOneMarker), value("1");
    measure(state, [&] { benchmark::DoNotOptimize(format.arg(value)); });
}
void BM_Arg1_StdString(benchmark::State& state) {
    const std::string format(kOneMarker), value("1");
    measure(state, [&] { benchmark::DoNotOptimize(stdArg(format, "%1", value)); });
}
void BM_Arg9_Ours(benchmark::State& state) {
    const zorv_string format(kNineMarkers), a("alpha"), b("beta"), c("gamma");
    // Nine calls, each on the previous result, as debugTrace makes them.
    measure(state, [&] {
        benchmark::DoNotOptimize(format.arg(a).arg(b).arg(c).arg(a).arg(b).arg(c).arg(a).arg(b).arg(c));
    });
}
void BM_Arg9_StdString(benchmark::State& state) {
    const std::string format(kNineMarkers);
    const std::string values[] = {"alpha", "beta", "gamma", "alpha", "beta", "gamma", "alpha", "beta", "gamma"};
    measure(state, [&] {
        std::string out = format;
        // Each step searches the previous result from its beginning. Filling in ascending order is
        // harmless because no value contains a percent sign. Building the marker text is part of
        // the measured work.
        for (int k = 0; k < 9; ++k) out = stdArg(out, "%" + std::to_string(k + 1), values[k]);
        benchmark::DoNotOptimize(out);
    });
}
void BM_Split_Ours(benchmark::State& state) {
    const zorv_string reply(kReply);
    measure(state, [&] {
        // Declared inside the lambda so that every iteration starts with new, empty strings and
        // cannot reuse storage from the one before.
        zorv_string name, value;
        reply.split('=', name, value);
        benchmark::DoNotOptimize(value);
    });
}
void BM_Split_StdString(benchmark::State& state) {
    const std::string reply(kReply);
    measure(state, [&] {
        const std::size_t at = reply.find('=');
        // For "text=Hello panel" the separator is at 4, giving "text" and "Hello panel". Without a
        // separator, npos + 1 wraps to 0 and both would hold the whole text.
        std::string name = reply.substr(0, at), value = reply.substr(at + 1);
        benchmark::DoNotOptimize(value);
    });
}
void BM_List_Ours(benchmark::State& state) {
    const zorv_string text(identifiers(static_cast<int>(state.range(0))).c_str());
    measure(state, [&] { benchmark::DoNotOptimize(zorv_stringlist(text, ',')); });
}
void BM_List_StdString(benchmark::State& state) {
    const std::string text = identifiers(static_cast<int>(state.range(0)));
    measure(state, [&] {
        std::vector<std::string> pieces;
        std::size_t from = 0;
        for (;;) {
            const std::size_t at = text.find(',', from);
            // The piece is stored before the end test, so the text after the last comma is kept: 9
            // commas give 10 pieces, and an empty text would give one empty piece.
            pieces.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
            if (at == std::string::npos) break;
            from = at + 1;
        }
        benchmark::DoNotOptimize(pieces);
    });
}
void BM_Copy_Ours(benchmark::State& state) {
    const zorv_string text(std::string(static_cast<std::size_t>(state.range(0)), 'c').c_str());
    measure(state, [&] { benchmark::DoNotOptimize(zorv_string(text)); });
}
void BM_Copy_StdString(benchmark::State& state) {
    const std::string text(static_cast<std::size_t>(state.range(0)), 'c');
    measure(state, [&] { benchmark::DoNotOptimize(std::string(text)); });
}

#if ZORV_BENCH_HAVE_QT
void BM_Arg1_QString(benchmark::State& state) {
    const QString format(kOneMarker), value("1");
    measure(state, [&] { benchmark::DoNotOptimize(format.arg(value)); });
}
void BM_Arg9_QString(benchmark::State& state) {
    const QString format(kNineMarkers), a("alpha"), b("beta"), c("gamma");
    // One call fills all nine markers and makes a single result, unlike the chained calls of the
    // other two variants.
    measure(state, [&] { benchmark::DoNotOptimize(format.arg(a, b, c, a, b, c, a, b, c)); });
}
void BM_Split_QString(benchmark::State& state) {
    const QString reply(kReply);
    measure(state, [&] {
        const int at = reply.indexOf('=');
        QString name = reply.left(at), value = reply.mid(at + 1);
        benchmark::DoNotOptimize(value);
    });
}
void BM_List_QString(benchmark::State& state) {
    const QString text = QString::fromStdString(identifiers(static_cast<int>(state.range(0))));
    measure(state, [&] { benchmark::DoNotOptimize(text.split(',')); });
}
void BM_Copy_QString(benchmark::State& state) {
    // A deep copy, as zorv_string makes: QString alone would share its data.
    const QString text(static_cast<int>(state.range(0)), 'c');
    // The constructor from pointer and length copies the characters. They are UTF-16, so 1024 of
    // them take 2048 bytes.
    measure(state, [&] { benchmark::DoNotOptimize(QString(text.constData(), text.size())); });
}
BENCHMARK(BM_Arg1_QString);
BENCHMARK(BM_Arg9_QString);
BENCHMARK(BM_Split_QString);
BENCHMARK(BM_List_QString)->Arg(10)->Arg(1000);
BENCHMARK(BM_Copy_QString)->Arg(16)->Arg(1024);
#endif

}  // namespace

BENCHMARK(BM_Arg1_Ours);
BENCHMARK(BM_Arg1_StdString);
BENCHMARK(BM_Arg9_Ours);
BENCHMARK(BM_Arg9_StdString);
BENCHMARK(BM_Split_Ours);
BENCHMARK(BM_Split_StdString);
// The argument reaches the function as state.range(0), here the number of identifiers. Keep the
// sizes equal across the variants, or their rows no longer compare.
BENCHMARK(BM_List_Ours)->Arg(10)->Arg(1000);
BENCHMARK(BM_List_StdString)->Arg(10)->Arg(1000);
// Here the argument is a length in characters. With libstdc++, 16 is one more than a std::string
// holds inside itself, so even the short copy allocates there.
BENCHMARK(BM_Copy_Ours)->Arg(16)->Arg(1024);
BENCHMARK(BM_Copy_StdString)->Arg(16)->Arg(1024);
