// Declarations shared by the area classes: the identity and element name of a concrete area
// kind.
#pragma once

#include "Area.h"
#include "common/KvNameEnum.h"

// Type identification, the factory constructor and the element name of a concrete area class.
#define DR_DECLARE_AREA_KIND(Class, Base, id)                                          \
    KV_DECLARE_TYPE(Class, Base, id)                                                   \
                                                                                       \
public:                                                                                \
    Class(KvDocument* owner, FObject* generatedBy) : Base(owner, generatedBy) {}        \
    KvName getAreaName() const override { return KvName(KN_##Class); }                 \
                                                                                       \
protected:                                                                             \
    ~Class() override = default;                                                       \
                                                                                       \
public:

// The same for an abstract class, which has no element name.
#define DR_DECLARE_ABSTRACT_AREA(Class, Base, id)                                      \
    KV_DECLARE_TYPE(Class, Base, id)                                                   \
                                                                                       \
public:                                                                                \
    Class(KvDocument* owner, FObject* generatedBy) : Base(owner, generatedBy) {}        \
                                                                                       \
protected:                                                                             \
    ~Class() override = default;                                                       \
                                                                                       \
public:
