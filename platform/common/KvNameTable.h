// The process-wide name table behind KvName: the static, alphabetically ordered names of the
// engine followed by the names interned at run time.
#pragma once

#include <cstdint>

#include "common/KvObject.h"

class KvNameTable {
public:
    // The text of a code, valid for the life of the process; the empty string for the null
    // code and for codes that name nothing.
    static const UnicodeString& getSharedNameString(int32_t code);
    // Number of names in the static table, the null name included (KN__COUNT).
    static int32_t getStaticCount() noexcept;
    // Number of codes handed out so far, static ones and the null name included.
    static int32_t getCount() noexcept;
};
