// The fold of key names. The table is the lower-case table of Wine's NLS casing file
// (l_intl.nls), which Wine's registry server folds key names with: each unit of the Basic
// Multilingual Plane goes to its simple lower-case mapping when that mapping's simple upper-case
// mapping is the unit again. make_key_case_table.py writes it from the Unicode Character
// Database's UnicodeData.txt, Unicode 15.0.0 (Debian's unicode-data 15.0.0-1), and checks it,
// unit for unit, against the l_intl.nls of Wine 8.0 (Debian's wine 8.0~repack-4). So the Kelvin
// sign, the Ohm sign, the capital sharp s, the dotted capital I and the title-case digraphs fold to
// no other letter, and the dotless i is not an I.
#include "wine_hive_case.h"

#include <algorithm>
#include <iterator>

namespace winehive {
namespace {

// The units first, first + step, ... last fold to themselves plus delta.
struct Run {
    char16_t first;
    char16_t last;
    char16_t step;
    int delta;
};

constexpr Run kRuns[] = {
#include "key_case_table.inc"
};

}  // namespace

char16_t foldKeyUnit(char16_t unit) {
    // Key names are nearly all ASCII.
    if (unit < 0x80) return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit + 32) : unit;
    const Run* run = std::upper_bound(std::begin(kRuns), std::end(kRuns), unit,
                                      [](char16_t u, const Run& r) { return u < r.first; });
    if (run == std::begin(kRuns)) return unit;
    --run;
    if (unit > run->last || (unit - run->first) % run->step != 0) return unit;
    return static_cast<char16_t>(unit + run->delta);
}

}  // namespace winehive
