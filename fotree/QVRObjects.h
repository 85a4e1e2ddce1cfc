// The extension elements: document and output-volume information, footnote numbers and their
// citations, and the four punctuation-spacing elements. They answer the extension namespace
// and the prefix qvr whatever prefix the document binds to it.
#pragma once

#include "fotree/FObject.h"
#include "types/DRLang.h"

namespace DroEngine {

class AreaRoot;

class QVRObject : public FObject {
    FO_DECLARE_BASE(QVRObject, FObject, 0x3FEE9D84u)
    KvName getNamespaceUri() const override { return getExtensionNamespaceUri(); }
    KvName getPrefix() const override { return KvName(KN_qvr); }
    bool isQVRO() const override { return true; }
};

class QVRODocumentInfo : public QVRObject {
    FO_DECLARE_CLASS(QVRODocumentInfo, QVRObject, 0x628E2213u, KN_document_info)
    FO_DECLARE_PROPERTIES()
    // Sets its entry for the document (under fo:root or fo:declarations) or for the current
    // page sequence (under fo:page-sequence; only the names a sequence may have).
    void startFormatting() override;
};

class QVROOutputVolumeInfo : public QVRObject {
    FO_DECLARE_CLASS(QVROOutputVolumeInfo, QVRObject, 0x5A8DADB9u, KN_output_volume_info)
    FO_DECLARE_PROPERTIES()
    // Stores its three properties (initial values where absent) in the area root.
    void startFormatting() override;
};

class QVROFootnoteNumber : public QVRObject {
    FO_DECLARE_CLASS(QVROFootnoteNumber, QVRObject, 0xA8CD8D3Au, KN_footnote_number)
    bool isInline() const override { return true; }
    UnicodeString getText() const override { return UnicodeString(char16_t(0xFFFC)); }
    FO_DECLARE_PROPERTY_LISTS()

public:
    // The number fixed for the footnote (repeated copies keep it) and whether it is in force.
    int32_t getAssignedNumber() const noexcept { return m_assignedNumber; }
    void setAssignedNumber(int32_t n) noexcept { m_assignedNumber = n; }
    bool isNumberAssigned() const noexcept { return m_numberAssigned; }
    void setNumberAssigned(bool on) noexcept { m_numberAssigned = on; }
    // Footnote placement sets the number shown, and fixes it (a negative n keeps the number).
    void setFootnoteNumber(int32_t n) noexcept { m_assignedNumber = n; }
    void fixFootnoteNumber(int32_t n) noexcept
    {
        m_numberAssigned = true;
        if (n >= 0)
            m_assignedNumber = n;
    }
    // The number of the footnote it belongs to, in one unbreakable inline area.
    void startFormatting() override;
    KvNode* checkParent(KvNode* parent) override;
    // The first footnote number of the same fo:footnote when that is not this one: a number
    // in the body repeats the citation's instead of counting a footnote of its own.
    const QVROFootnoteNumber* getLeadNumber() const;

private:
    int32_t m_assignedNumber = 0;
    bool m_numberAssigned = false;
};

class QVROFootnoteNumberCitation : public QVRObject {
    FO_DECLARE_CLASS(QVROFootnoteNumberCitation, QVRObject, 0x0B34FB64u, KN_footnote_number_citation)
    bool isInline() const override { return true; }
    UnicodeString getText() const override { return UnicodeString(char16_t(0xFFFC)); }
    FO_DECLARE_PROPERTY_LISTS()
    // The text of the footnote number of ref-id, once that number is laid out.
    void startFormatting() override;
    KvNode* checkParent(KvNode* parent) override;
};

class QVROSpacePunctuationBase : public QVRObject {
    FO_DECLARE_BASE(QVROSpacePunctuationBase, QVRObject, 0x7A2DBF4Bu)
    FO_DECLARE_PROPERTIES()

    // One of the area root's punctuation-spacing setters.
    using Setter = void (AreaRoot::*)(const DroCommon::DRLang&, char16_t, const KvValue&);
    // Sets the space for every code unit of qvr:code-points in the language; nothing
    // without an area root.
    void applyPunctuationSpacing(Setter setter);
};

class QVROSpaceStartPunctuation : public QVROSpacePunctuationBase {
    FO_DECLARE_CLASS(QVROSpaceStartPunctuation, QVROSpacePunctuationBase, 0x5405F5A7u, KN_space_before_punctuation)
    void startFormatting() override;
};

class QVROSpaceEndPunctuation : public QVROSpacePunctuationBase {
    FO_DECLARE_CLASS(QVROSpaceEndPunctuation, QVROSpacePunctuationBase, 0xC2D6FACFu, KN_space_after_punctuation)
    void startFormatting() override;
};

class QVROSpaceBetweenDigitAndPunctuation : public QVROSpacePunctuationBase {
    FO_DECLARE_CLASS(QVROSpaceBetweenDigitAndPunctuation, QVROSpacePunctuationBase, 0x793654ADu,
                     KN_space_between_digit_and_punctuation)
    void startFormatting() override;
};

class QVROSpaceBetweenPunctuationAndDigit : public QVROSpacePunctuationBase {
    FO_DECLARE_CLASS(QVROSpaceBetweenPunctuationAndDigit, QVROSpacePunctuationBase, 0xDA19ADD7u,
                     KN_space_between_punctuation_and_digit)
    void startFormatting() override;
};

} // namespace DroEngine
