// The bogus string: a UnicodeString that is "no string at all", told apart from the empty
// string by isBogus(). Answers that must distinguish "absent" from "empty" return it.
#pragma once

#include "common/KvObject.h"

class KvBogusString : public UnicodeString {
public:
    KvBogusString() { setToBogus(); }
};
