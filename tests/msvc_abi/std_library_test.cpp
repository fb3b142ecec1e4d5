// The C++ standard library in the MSVC ABI over the project's runtime layer: a module
// written with it (std_library_module.cpp) driven by a host of that ABI, whose commands
// must be what the library computed and whose escaping std::runtime_error the host
// catches as the platform's std::exception; then the runtime layer's own pieces, called
// from the host, at the edges where they could go wrong.
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "abi_check.h"
#include "msvc_host.h"
#include "windows_api.h"

namespace {

// The host's blocks alive: its operator new and delete below count them.
int liveBlocks = 0;

}  // namespace

// A block is counted only once malloc has granted it, and the other forms forward to this pair, so
// a block adds one to liveBlocks and its release takes one off. checkSharedOwners relies on that.
void* operator new(std::size_t size) {
    void* block = std::malloc(size ? size : 1);
    if (!block) throw std::bad_alloc();
    ++liveBlocks;
    return block;
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* block) noexcept {
    if (block) --liveBlocks;
    std::free(block);
}
void operator delete[](void* block) noexcept { ::operator delete(block); }
void operator delete(void* block, std::size_t) noexcept { ::operator delete(block); }
void operator delete[](void* block, std::size_t) noexcept { ::operator delete(block); }

namespace {

// What the module is fed, in order; status index i + 1 for words[i].
const char* const kWords[] = {"pear", "apple", "42", "pear", "kiwi", "-17", "x7", "12abc"};
constexpr int kWordCount = sizeof kWords / sizeof kWords[0];

// The module's rule for a number: an optional sign, then decimal digits only.
bool isWholeNumber(const char* word) {
    if (*word == '-' || *word == '+') ++word;
    // This rejects both an empty word and a sign standing alone. Of the words above only 42 and
    // -17 pass; 12abc fails at its 'a'.
    if (!*word) return false;
    for (; *word; ++word) {
        if (*word < '0' || *word > '9') return false;
    }
    return true;
}

// Collects the texts a step should send, then compares them with the host's record from a given
// index, so that a step is checked without repeating what earlier steps sent.
class expected_commands {
public:
    // The format is argument 2 for the attribute because the hidden this pointer counts as
    // argument 1. A text is cut at 159 characters, so an expected command has to be shorter than
    // the buffer.
    void add(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        char text[160];
        va_list arguments;
        va_start(arguments, format);
        std::vsnprintf(text, sizeof text, format, arguments);
        va_end(arguments);
        texts.push_back(text);
    }

    // The host's commands from `first` on are exactly these.
    void check(msvc_host* host, int first) const {
        const int count = static_cast<int>(texts.size());
        ABI_CHECK(msvc_host_command_count(host) - first == count);
        // Both limits are needed: when the host has fewer commands than expected, the count check
        // has already failed and the loop must not ask for a command that is not there.
        for (int i = 0; i < count && first + i < msvc_host_command_count(host); ++i) {
            ABI_CHECK_TEXT(msvc_host_command(host, first + i), texts[i].c_str());
        }
    }

private:
    std::vector<std::string> texts;
};

// What the module must report for press 111, worked out here without the library.
expected_commands reportOfWords() {
    // An insertion sort in strcmp order, which is also the byte order std::string sorts by. The
    // words become -17, 12abc, 42, apple, kiwi, pear, pear, x7.
    const char* sorted[kWordCount];
    for (int i = 0; i < kWordCount; ++i) {
        int at = i;
        for (; at > 0 && std::strcmp(sorted[at - 1], kWords[i]) > 0; --at) sorted[at] = sorted[at - 1];
        sorted[at] = kWords[i];
    }
    // strcat checks no length, so the joined words must fit here, and again in the buffer of add
    // with the command around them. The present list takes 36 characters.
    char joined[160] = "";
    for (int i = 0; i < kWordCount; ++i) {
        if (i) std::strcat(joined, ",");
        std::strcat(joined, sorted[i]);
    }
    expected_commands report;
    report.add("IW 6 '%s' 1 0", joined);
    for (int i = 0; i < kWordCount; ++i) {
        // Equal words are neighbours after the sort, so skipping a repeat leaves one line for each
        // distinct word.
        if (i > 0 && std::strcmp(sorted[i - 1], sorted[i]) == 0) continue;
        int count = 0, first = 0;
        for (int j = 0; j < kWordCount; ++j) {
            if (std::strcmp(kWords[j], sorted[i]) != 0) continue;
            // The position is taken only while the count is still zero, and counts from 1. For
            // pear, found at 1 and 4, this gives pear=2@1.
            if (!count++) first = j + 1;
        }
        report.add("IW 7 '%s=%d@%d' 1 0", sorted[i], count, first);
    }
    const char* last = nullptr;
    // A later word that is no number does not clear the last one, so x7 and 12abc leave -17 as the
    // result.
    for (const char* word : kWords) {
        if (isWholeNumber(word)) last = word;
    }
    if (last) {
        report.add("IW 8 'last=%d' 1 0", std::atoi(last));
    } else {
        report.add("IW 8 'last=none' 1 0");
    }
    return report;
}

// The steps build on one script object: the words fed first are what the later presses report.
// Before each step the host's command count is noted, and the step is checked from there on.
void driveModule() {
    void* module = LoadLibraryA(ZORV_STD_LIBRARY_MODULE);
    if (!ABI_CHECK(module != nullptr)) return;
    void* load = GetProcAddress(module, "load_zorv_client_script");
    if (!ABI_CHECK(load != nullptr)) return;
    msvc_host* host = msvc_host_create();
    void* script = msvc_host_load(host, load, "");
    ABI_CHECK(msvc_host_command_count(host) == 0);

    expected_commands parses;
    for (int i = 0; i < kWordCount; ++i) {
        ABI_CHECK(msvc_host_status(script, 15, i + 1, kWords[i]) == nullptr);
        // Six of the eight words fail the parse and send a command, with indexes 1, 2, 4, 5, 7 and
        // 8; 42 and -17 send nothing.
        if (!isWholeNumber(kWords[i])) parses.add("IW 8 'not a number: %s' %d 0", kWords[i], i + 1);
    }
    parses.check(host, 0);

    int sent = msvc_host_command_count(host);
    ABI_CHECK(msvc_host_press(script, "1", "111") == nullptr);
    reportOfWords().check(host, sent);

    sent = msvc_host_command_count(host);
    ABI_CHECK(msvc_host_press(script, "1", "113") == nullptr);
    ABI_CHECK(msvc_host_command_count(host) == sent + 1);
    if (msvc_host_command_count(host) > sent) {
        ABI_CHECK_TEXT(msvc_host_command(host, sent), "IW 9 'owners=2 moved=yes expired=yes' 1 0");
    }

    sent = msvc_host_command_count(host);
    ABI_CHECK(msvc_host_press(script, "1", "114") == nullptr);
    ABI_CHECK(msvc_host_command_count(host) == sent + 1);
    if (msvc_host_command_count(host) > sent) ABI_CHECK_TEXT(msvc_host_command(host, sent), "IW 10 'frame=16384' 1 0");

    sent = msvc_host_command_count(host);
    bool caught = false;
    try {
        msvc_host_press(script, "1", "112");
    } catch (const std::exception& failure) {
        caught = true;
        ABI_CHECK_TEXT(failure.what(), "boom");
        // Catching by the base class proves only that the base matched. These two checks show that
        // the exact type of the thrown object can still be told in the host, although it was
        // thrown in another module.
        ABI_CHECK(typeid(failure) == typeid(std::runtime_error));
        ABI_CHECK(dynamic_cast<const std::runtime_error*>(&failure) != nullptr);
    }
    ABI_CHECK(caught);
    // The failing press sends nothing, so sent is still the right starting index for the report
    // checked next.
    ABI_CHECK(msvc_host_command_count(host) == sent);

    // The script carries on after the failure, with its state whole.
    ABI_CHECK(msvc_host_press(script, "1", "111") == nullptr);
    reportOfWords().check(host, sent);

    sent = msvc_host_command_count(host);
    // The order matters: deleting the script sends AS, so the host must still exist to record it,
    // and the module that holds the script's code is unloaded last.
    msvc_host_delete(script);
    ABI_CHECK(msvc_host_command_count(host) == sent + 1);
    ABI_CHECK_TEXT(msvc_host_command(host, sent), "AS");
    msvc_host_free(host);
    ABI_CHECK(FreeLibrary(module) != 0);
}

void checkToString() {
    struct case_t {
        std::string actual;
        const char* expected;
    };
    // long has 32 bits in this ABI, so its limits print like those of int, and long long is needed
    // for the wider ones. Floating values print with six decimals, as %f does.
    const case_t cases[] = {
        {std::to_string(INT_MIN), "-2147483648"},
        {std::to_string(INT_MAX), "2147483647"},
        {std::to_string(0), "0"},
        {std::to_string(UINT_MAX), "4294967295"},
        {std::to_string(LONG_MIN), "-2147483648"},
        {std::to_string(ULONG_MAX), "4294967295"},
        {std::to_string(LLONG_MIN), "-9223372036854775808"},
        {std::to_string(ULLONG_MAX), "18446744073709551615"},
        {std::to_string(-0.25f), "-0.250000"},
        {std::to_string(1.5), "1.500000"},
        {std::to_string(1e20), "100000000000000000000.000000"},
        {std::to_string(2.5L), "2.500000"},
    };
    for (const case_t& c : cases) ABI_CHECK_TEXT(c.actual.c_str(), c.expected);
}

// The two failures are kept apart because the library reports text without a number as
// invalid_argument and a number too large for the type as out_of_range.
enum class outcome { value, invalid, range };

// Runs `convert`, which converts and reports the value and the characters used, and
// says which way it ended.
template <typename Value>
outcome conversion(const std::function<Value(std::size_t*)>& convert, Value& value, std::size_t& used) {
    try {
        // When convert throws, the assignment does not happen and value keeps what it held, so
        // callers compare the value only after a conversion that succeeded.
        value = convert(&used);
        return outcome::value;
    } catch (const std::invalid_argument&) {
        return outcome::invalid;
    } catch (const std::out_of_range&) {
        return outcome::range;
    }
}

void checkIntegerConversions() {
    struct case_t {
        const char* text;
        int base;
        // One signature for four functions: the results are widened to long long, which also holds
        // the largest 32-bit unsigned long.
        std::function<long long(const std::string&, std::size_t*, int)> convert;
        outcome expected;
        long long value;
        std::size_t used;
    };
    // The lambdas are needed because each of these functions is overloaded for narrow and wide
    // strings, so its bare name cannot be stored in the table.
    const auto stoi = [](const std::string& text, std::size_t* used, int base) { return std::stoi(text, used, base); };
    const auto stol = [](const std::string& text, std::size_t* used, int base) { return std::stol(text, used, base); };
    const auto stoul = [](const std::string& text, std::size_t* used, int base) {
        return static_cast<long long>(std::stoul(text, used, base));
    };
    const auto stoll = [](const std::string& text, std::size_t* used, int base) { return std::stoll(text, used, base); };
    // The count of characters used includes skipped leading spaces, so "  -7" gives 4, and it
    // stops at the first character that does not belong, so "12abc" gives 2. The rows at a type's
    // limit are paired with the next value beyond it.
    const case_t cases[] = {
        {"12abc", 10, stoi, outcome::value, 12, 2},
        {"  -7", 10, stoi, outcome::value, -7, 4},
        {"1f", 16, stoi, outcome::value, 31, 2},
        {"-2147483648", 10, stoi, outcome::value, INT_MIN, 11},
        {"x", 10, stoi, outcome::invalid, 0, 0},
        {"", 10, stoi, outcome::invalid, 0, 0},
        {"99999999999", 10, stoi, outcome::range, 0, 0},
        {"2147483648", 10, stol, outcome::range, 0, 0},
        {"4294967295", 10, stoul, outcome::value, 4294967295LL, 10},
        {"4294967296", 10, stoul, outcome::range, 0, 0},
        {"-9223372036854775808", 10, stoll, outcome::value, LLONG_MIN, 20},
        {"9223372036854775808", 10, stoll, outcome::range, 0, 0},
    };
    for (const case_t& c : cases) {
        long long value = 0;
        std::size_t used = 0;
        const outcome ended = conversion<long long>(
            [&c](std::size_t* position) { return c.convert(c.text, position, c.base); }, value, used);
        // Every row fails at the same source line, so the text is printed to tell which one it
        // was.
        if (!ABI_CHECK(ended == c.expected)) std::printf("  for \"%s\"\n", c.text);
        if (ended == outcome::value) ABI_CHECK(value == c.value && used == c.used);
    }
    // stoull has its own checks because its largest value does not fit the table's long long.
    unsigned long long largest = 0;
    std::size_t used = 0;
    ABI_CHECK(conversion<unsigned long long>([](std::size_t* position) { return std::stoull("18446744073709551615", position); },
                                             largest, used) == outcome::value);
    ABI_CHECK(largest == ULLONG_MAX && used == 20);
    ABI_CHECK(conversion<unsigned long long>([](std::size_t* position) { return std::stoull("18446744073709551616", position); },
                                             largest, used) == outcome::range);
}

void checkFloatingConversions() {
    struct case_t {
        const char* text;
        std::function<double(const std::string&, std::size_t*)> convert;
        outcome expected;
        double value;
        std::size_t used;
    };
    const auto stof = [](const std::string& text, std::size_t* used) { return static_cast<double>(std::stof(text, used)); };
    const auto stod = [](const std::string& text, std::size_t* used) { return std::stod(text, used); };
    const auto stold = [](const std::string& text, std::size_t* used) { return static_cast<double>(std::stold(text, used)); };
    // The expected values are exact in binary, so they can be compared with ==. 1e40 is beyond
    // float though double could hold it, and 1e400 is beyond double as well.
    const case_t cases[] = {
        {"2.5x", stod, outcome::value, 2.5, 3},
        {"-0.125", stof, outcome::value, -0.125, 6},
        {"1e40", stof, outcome::range, 0, 0},
        {"1e400", stod, outcome::range, 0, 0},
        {"abc", stold, outcome::invalid, 0, 0},
        {" 8", stold, outcome::value, 8, 2},
    };
    for (const case_t& c : cases) {
        double value = 0;
        std::size_t used = 0;
        const outcome ended =
            conversion<double>([&c](std::size_t* position) { return c.convert(c.text, position); }, value, used);
        if (!ABI_CHECK(ended == c.expected)) std::printf("  for \"%s\"\n", c.text);
        if (ended == outcome::value) ABI_CHECK(value == c.value && used == c.used);
    }
    // A failed conversion leaves errno as it was.
    errno = EDOM;
    int unused = 0;
    std::size_t used = 0;
    // An overflowing parse would normally set errno to ERANGE, so finding EDOM afterwards shows
    // that the old value was put back.
    ABI_CHECK(conversion<int>([](std::size_t* position) { return std::stoi("99999999999", position); }, unused, used) ==
              outcome::range);
    ABI_CHECK(errno == EDOM);
}

void checkExceptions() {
    std::runtime_error original(std::string("copied ") + "text");
    // The copy must keep its text when the original is assigned another one, whether or not the
    // two shared storage until then.
    const std::runtime_error copy = original;
    original = std::runtime_error("other");
    ABI_CHECK_TEXT(copy.what(), "copied text");
    ABI_CHECK_TEXT(original.what(), "other");
    const std::out_of_range derived(std::string("index ") + std::to_string(3));
    const std::logic_error& base = derived;
    ABI_CHECK_TEXT(base.what(), "index 3");

    struct case_t {
        void (*raise)();
        const char* what;
    };
    // Both at calls use an index equal to the size, the first one out of range. The expected texts
    // are the library's own wording, not fixed by the standard, so another library would need
    // other texts here.
    const case_t cases[] = {
        {[] { static_cast<void>(std::optional<int>().value()); }, "Bad optional access"},
        {[] { std::function<void()>()(); }, "bad function call"},
        {[] { std::shared_ptr<int>{std::weak_ptr<int>()}; }, "bad_weak_ptr"},
        {[] { static_cast<void>(std::string("ab").at(2)); }, "basic_string"},
        {[] { static_cast<void>(std::vector<int>(1).at(1)); }, "vector"},
    };
    for (const case_t& c : cases) {
        // Stays null when nothing is thrown, so a case that fails to raise is caught after the
        // handler. The text itself is compared inside the handler, while the exception object is
        // sure to exist.
        const char* what = nullptr;
        try {
            c.raise();
        } catch (const std::exception& failure) {
            what = failure.what();
            ABI_CHECK_TEXT(what, c.what);
        }
        ABI_CHECK(what != nullptr);
    }
}

// The runtime DLL's own bad_cast and bad_typeid reach the module as the header's.
void checkCastFailures() {
    const std::runtime_error thrown("runtime");
    const std::exception& base = thrown;
    bool castFailed = false;
    try {
        // The reference form of dynamic_cast has no null to return, so a mismatch must throw. The
        // object is a runtime_error, which is no logic_error.
        static_cast<void>(dynamic_cast<const std::logic_error&>(base));
    } catch (const std::bad_cast& failure) {
        castFailed = typeid(failure) == typeid(std::bad_cast);
    }
    ABI_CHECK(castFailed);
    const std::exception* const missing = nullptr;
    bool typeidFailed = false;
    try {
        // Dereferencing null inside typeid is defined to throw for a polymorphic type such as
        // std::exception; for other types the operand would not be evaluated at all.
        static_cast<void>(typeid(*missing));
    } catch (const std::bad_typeid& failure) {
        typeidFailed = failure.what() != nullptr;
    }
    ABI_CHECK(typeidFailed);
}

void checkTypeNames() {
    struct case_t {
        const std::type_info& type;
        const char* name;
        const char* rawName;
    };
    // name gives the readable form and raw_name the decorated one, both in the platform's
    // spelling.
    const case_t cases[] = {
        {typeid(std::runtime_error), "class std::runtime_error", ".?AVruntime_error@std@@"},
        {typeid(std::out_of_range), "class std::out_of_range", ".?AVout_of_range@std@@"},
        {typeid(std::exception), "class std::exception", ".?AVexception@std@@"},
        {typeid(int), "int", ".H"},
    };
    for (const case_t& c : cases) {
        ABI_CHECK_TEXT(c.type.name(), c.name);
        ABI_CHECK_TEXT(c.type.raw_name(), c.rawName);
        ABI_CHECK(c.type == c.type && c.type.hash_code() == c.type.hash_code());
    }
    ABI_CHECK(typeid(std::runtime_error) != typeid(std::out_of_range));
    // The order itself is left open, but exactly one of the two types must come before the other.
    ABI_CHECK(typeid(std::runtime_error).before(typeid(std::out_of_range)) !=
              typeid(std::out_of_range).before(typeid(std::runtime_error)));
}

void checkHashBuckets() {
    // Bucket counts that are no power of two go to the next prime.
    struct case_t {
        std::size_t requested;
        std::size_t buckets;
    };
    const case_t cases[] = {{3, 3}, {10, 11}, {100, 101}, {1000, 1009}, {7919, 7919}, {7920, 7927}};
    for (const case_t& c : cases) {
        std::unordered_map<int, int> table;
        table.rehash(c.requested);
        ABI_CHECK(table.bucket_count() == c.buckets);
    }
    // 4294967291 is the largest prime below 2^32, so it is its own answer, while one more has no
    // prime left to go to within 32 bits and must throw.
    ABI_CHECK(std::__next_prime(4294967291u) == 4294967291u);
    bool overflowed = false;
    try {
        static_cast<void>(std::__next_prime(4294967292u));
    } catch (const std::overflow_error&) {
        overflowed = true;
    }
    ABI_CHECK(overflowed);
}

// A control block lives while an owner or a watcher is left, and goes with the last.
void checkSharedOwners() {
    const int before = liveBlocks;
    int deleted = 0;
    {
        std::weak_ptr<int> watcher;
        {
            // The int and the control block are separate allocations here. The deleter frees the
            // int as the last owner goes, and the watcher keeps the control block alive, which is
            // the one block left in the count.
            const std::shared_ptr<int> owner(new int(5), [&deleted](int* value) {
                ++deleted;
                delete value;
            });
            watcher = owner;
            const std::shared_ptr<int> locked = watcher.lock();
            ABI_CHECK(locked && *locked == 5 && owner.use_count() == 2);
        }
        ABI_CHECK(deleted == 1);
        ABI_CHECK(watcher.expired() && !watcher.lock());
        ABI_CHECK(liveBlocks == before + 1);
    }
    ABI_CHECK(liveBlocks == before);
    {
        std::weak_ptr<std::vector<int>> watcher;
        {
            // make_shared puts the vector object and its control block into one allocation, and
            // the three elements take a second. When the owner goes, the elements are freed, but
            // the joint block stays until the watcher goes too.
            const std::shared_ptr<std::vector<int>> owner = std::make_shared<std::vector<int>>(3, 7);
            watcher = owner;
            ABI_CHECK(watcher.lock()->size() == 3 && liveBlocks == before + 2);
        }
        ABI_CHECK(watcher.expired() && liveBlocks == before + 1);
    }
    ABI_CHECK(liveBlocks == before);
}

void checkAlignment() {
    // An alignment of 64 is more than plain operator new promises, so both the single object and
    // the vector's storage have to come from the aligned forms.
    struct alignas(64) wide_block {
        char byte;
    };
    const std::unique_ptr<wide_block> single = std::make_unique<wide_block>();
    std::vector<wide_block> several(3);
    ABI_CHECK(reinterpret_cast<std::uintptr_t>(single.get()) % 64 == 0);
    ABI_CHECK(reinterpret_cast<std::uintptr_t>(several.data()) % 64 == 0);

    alignas(16) char buffer[64];
    struct case_t {
        std::size_t offset, alignment, size, space;
        bool fits;
        std::size_t movedTo;
    };
    // From offset 1 the next multiple of 16 costs 15 of the 63 bytes and leaves 48. A size of 48
    // therefore just fits and 49 does not, in which case pointer and space must stay untouched.
    const case_t cases[] = {
        {1, 16, 8, 63, true, 16}, {0, 16, 64, 64, true, 0}, {1, 16, 48, 63, true, 16}, {1, 16, 49, 63, false, 1},
        {4, 4, 8, 60, true, 4},
    };
    for (const case_t& c : cases) {
        void* pointer = buffer + c.offset;
        std::size_t space = c.space;
        void* const result = std::align(c.alignment, c.size, pointer, space);
        ABI_CHECK((result != nullptr) == c.fits);
        ABI_CHECK(pointer == buffer + c.movedTo);
        ABI_CHECK(space == (c.fits ? c.space - (c.movedTo - c.offset) : c.space));
    }
}

// These two are installed and compared by address; no check calls std::terminate.
void previousHandler() {}
void ourHandler() {}

void checkTerminateHandler() {
    const std::terminate_handler before = std::set_terminate(previousHandler);
    ABI_CHECK(std::get_terminate() == previousHandler);
    ABI_CHECK(std::set_terminate(ourHandler) == previousHandler);
    ABI_CHECK(std::get_terminate() == ourHandler);
    // The handler is global to the process, so the one found at the start is put back.
    std::set_terminate(before);
    ABI_CHECK(std::get_terminate() == before);
}

}  // namespace

// A failed check only adds to the count, so the remaining functions still run when driveModule
// returns early.
int main() {
    driveModule();
    checkToString();
    checkIntegerConversions();
    checkFloatingConversions();
    checkExceptions();
    checkCastFailures();
    checkTypeNames();
    checkHashBuckets();
    checkSharedOwners();
    checkAlignment();
    checkTerminateHandler();
    return ABI_RESULT();
}
