/*
 * Compares two texts line by line and renders the differences as hunks. lineDiff splits both
 * texts, sets aside the lines they share at the head and the tail, and hands the middle to
 * editScript, whose steps it joins between those two runs into one list. The hunks are then cut
 * from that list around the changed steps. Steps point into the two line vectors, which therefore
 * have to outlive them.
 */
#include "support/TextDiff.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace droengine_test {

namespace {

constexpr size_t kContext = 3;
// Beyond this many cells of the table the diff only shows where the texts part.
constexpr size_t kMaxTableCells = size_t(1) << 22;

std::vector<std::string> splitLines(const std::string& text)
{
    // A final newline ends the last line and opens no empty one: "a\nb\n" gives two lines, an
    // empty text none. The suffix makes "a" and "a\n" differ.
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start) + " (no newline at end)");
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Both indexes are 0-based in the whole texts; for a line found on one side only, the other index
// is where that side stands.
struct Op {
    char mark; // ' ', '-' or '+'
    size_t expectedLine;
    size_t actualLine;
    const std::string* text;
};

// The edit script of a longest common subsequence of the lines a[from..aEnd) and b[from..bEnd).
std::vector<Op> editScript(const std::vector<std::string>& a, size_t aEnd, const std::vector<std::string>& b, size_t bEnd,
                           size_t from)
{
    const size_t n = aEnd - from, m = bEnd - from;
    std::vector<Op> ops;
    if (n * m > kMaxTableCells) {
        // Too large to align: every remaining line as removed, then as added.
        for (size_t i = from; i < aEnd; ++i)
            ops.push_back({'-', i, from, &a[i]});
        for (size_t j = from; j < bEnd; ++j)
            ops.push_back({'+', aEnd, j, &b[j]});
        return ops;
    }
    // lcs[i][j]: the common length of a[from+i..] and b[from+j..].
    std::vector<uint32_t> lcs((n + 1) * (m + 1), 0);
    auto at = [&](size_t i, size_t j) -> uint32_t& { return lcs[i * (m + 1) + j]; };
    // Filled backwards, as a cell reads the ones below, to the right and on the diagonal; the
    // extra row and column stay 0.
    for (size_t i = n; i-- > 0;)
        for (size_t j = m; j-- > 0;)
            at(i, j) = a[from + i] == b[from + j] ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
    size_t i = 0, j = 0;
    while (i < n || j < m) {
        if (i < n && j < m && a[from + i] == b[from + j]) {
            ops.push_back({' ', from + i, from + j, &a[from + i]});
            ++i, ++j;
        } else if (i < n && (j == m || at(i + 1, j) >= at(i, j + 1))) {
            // On a tie the removal goes first, so a replaced line shows "-" before "+".
            ops.push_back({'-', from + i, from + j, &a[from + i]});
            ++i;
        } else {
            ops.push_back({'+', from + i, from + j, &b[from + j]});
            ++j;
        }
    }
    return ops;
}

} // namespace

std::string lineDiff(const std::string& expected, const std::string& actual)
{
    if (expected == actual)
        return std::string();
    const std::vector<std::string> a = splitLines(expected), b = splitLines(actual);
    // The common head needs no table.
    size_t head = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head])
        ++head;
    std::vector<Op> ops;
    for (size_t k = 0; k < head; ++k)
        ops.push_back({' ', k, k, &a[k]});
    // And so does the common tail.
    size_t tail = 0;
    // Counting only what the head left keeps a line from being used twice.
    while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
        ++tail;
    const size_t aEnd = a.size() - tail, bEnd = b.size() - tail;
    for (Op& op : editScript(a, aEnd, b, bEnd, head))
        ops.push_back(op);
    for (size_t k = 0; k < tail; ++k)
        ops.push_back({' ', aEnd + k, bEnd + k, &a[aEnd + k]});

    std::vector<size_t> changes;
    for (size_t k = 0; k < ops.size(); ++k)
        if (ops[k].mark != ' ')
            changes.push_back(k);
    // Changes closer than twice the context share one hunk.
    std::string out;
    for (size_t c = 0; c < changes.size();) {
        size_t last = c;
        // Indexes 7 apart have 6 unchanged steps between them, 3 of context for each change, so
        // hunks that would touch are merged and no line is printed twice.
        while (last + 1 < changes.size() && changes[last + 1] - changes[last] <= 2 * kContext + 1)
            ++last;
        const size_t start = changes[c] > kContext ? changes[c] - kContext : 0;
        const size_t end = std::min(ops.size(), changes[last] + kContext + 1);
        out += "@@ expected line " + std::to_string(ops[start].expectedLine + 1) + ", actual line " +
               std::to_string(ops[start].actualLine + 1) + " @@\n";
        for (size_t t = start; t < end; ++t)
            out += std::string(1, ops[t].mark) + *ops[t].text + '\n';
        c = last + 1;
    }
    return out;
}

} // namespace droengine_test
