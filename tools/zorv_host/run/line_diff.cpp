/*
 * Compares two texts line by line and renders the differences in three passes. A table of longest
 * common subsequence lengths is filled first, a walk through it then turns both texts into one
 * list of marked rows, and a last loop prints the rows that lie near a change.
 */
#include "line_diff.h"

#include <sstream>
#include <vector>

namespace {

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) out.push_back(line);
    return out;
}

}  // namespace

std::string lineDiff(const std::string& expected, const std::string& actual) {
    const std::vector<std::string> a = lines(expected);
    const std::vector<std::string> b = lines(actual);
    // Longest common subsequence table, from the ends.
    std::vector<std::vector<int>> common(a.size() + 1, std::vector<int>(b.size() + 1, 0));
    // Filled backwards, since each cell reads the cells below and to the right; the extra last row
    // and column of zeros spare a bounds check.
    for (std::size_t i = a.size(); i-- > 0;) {
        for (std::size_t j = b.size(); j-- > 0;) {
            common[i][j] = a[i] == b[j] ? common[i + 1][j + 1] + 1 : std::max(common[i + 1][j], common[i][j + 1]);
        }
    }
    struct row {
        char mark;
        std::string text;
        std::size_t line;
    };
    std::vector<row> rows;
    std::size_t i = 0, j = 0;
    while (i < a.size() || j < b.size()) {
        if (i < a.size() && j < b.size() && a[i] == b[j]) {
            rows.push_back({' ', a[i], i + 1});
            ++i;
            ++j;
        } else if (i < a.size() && (j == b.size() || common[i + 1][j] >= common[i][j + 1])) {
            // Where either would do, the expected line goes first: "-" before "+".
            rows.push_back({'-', a[i], i + 1});
            ++i;
        } else {
            rows.push_back({'+', b[j], i + 1});
            ++j;
        }
    }
    std::string out = kLineDiffLegend;
    const std::size_t context = 2;
    std::size_t lastShown = 0;
    bool shownAny = false;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        bool nearChange = false;
        // The lower bound is clamped because k - context would wrap round for the first two rows.
        for (std::size_t d = (k > context ? k - context : 0); d < rows.size() && d <= k + context; ++d) {
            if (rows[d].mark != ' ') nearChange = true;
        }
        if (!nearChange) continue;
        if (shownAny && k > lastShown + 1) out += "...\n";
        if (!shownAny || k > lastShown + 1) out += "@@ expected line " + std::to_string(rows[k].line) + "\n";
        out += std::string(1, rows[k].mark) + " " + rows[k].text + "\n";
        lastShown = k;
        shownAny = true;
    }
    return out;
}
