// Pairs of Basic Latin characters whose line-break answer the root line rules leave in no
// doubt, answered without a break iterator.
#pragma once

#include <unicode/umachine.h>

#include <cstdint>

namespace DroEngine {

// What the line rules answer for the pair of Basic Latin units at cand - 1 and cand of the
// mapped text s, where the root rules the iterators of Latin, Greek, Cyrillic, Thai and CJK
// text follow (UAX #14) leave no doubt: 0 no break, 1 a break, -1 ask the iterator.
// - No break before a space (LB7) after a printable character: only hard breaks and ZW
//   (LB4-LB6, LB8) come before that rule.
// - No break before , . : ; ! ? (IS and EX, LB13) after a letter or digit.
// - A break after spaces that follow a letter, digit or , . : ; and come before a letter or
//   digit (LB18): only opening punctuation, quotation marks before an opening one, closing
//   ones before a non-starter and B2 pairs keep spaces from breaking (LB14-LB17).
int32_t latinPairRule(const UChar* s, int32_t cand, int32_t length);

} // namespace DroEngine
