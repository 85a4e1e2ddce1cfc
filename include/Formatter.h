// The formatting job: the object through which a host formats one FO document and reads the
// errors the engine raised.
#pragma once

#include <cstdint>
#include <deque>

#include "common/KvError.h"
#include "common/KvLock.h"
#include "common/KvObject.h"
#include "formatter/DREngineErrorCode.h"

class KvDocument;

namespace DroEngine {

class DRSettings;
class FContext;
class FOTree;

class Formatter : public KvRCObject {
    KV_DECLARE_TYPE(Formatter, KvRCObject, 0xd671d814u)

public:
    // Without settings the formatter makes its own with the defaults. Unless keepExtraFonts
    // is set, fonts that an earlier job added to the given settings' font manager are dropped.
    Formatter();
    explicit Formatter(DRSettings* settings, bool keepExtraFonts = false);
    ~Formatter() override;
    Formatter(const Formatter&) = delete;
    Formatter& operator=(const Formatter&) = delete;

    // The FO document the host's parser loads; its errors come to this formatter.
    FOTree* getFOTree() const noexcept { return m_foTree.get(); }
    KvDocument* getFODocument() const;
    void setFOTree(FOTree* tree);
    FContext* getFContext() const noexcept { return m_context.get(); }
    void setContext(FContext* context);
    DRSettings* getSettings() const noexcept { return m_settings.get(); }
    // 0 single pass, 1 first pass, 2 second pass of two-pass formatting.
    int getTwoPassState() const noexcept { return m_twoPassState; }

    // The message of an engine error code with up to three arguments; unused ones are empty.
    static UnicodeString generateErrorMessage(DREngineErrorCode code, const UnicodeString& a = UnicodeString(),
                                              const UnicodeString& b = UnicodeString(),
                                              const UnicodeString& c = UnicodeString());

    // Completes the error (default message; the parser's position for an error without one
    // while the FO document loads; the document's URI), throws it when its code is
    // fatal, drops it where it would only repeat an earlier report, and queues it otherwise.
    // In the second pass only forced errors are queued.
    void issueError(const KvError& error, bool forced);

    // The host's view of the queue, oldest error first. Every call holds the queue's lock, so
    // the host may read errors from another thread while formatting runs.
    void pushError(const KvError& error);
    // The oldest error, removed; a default error when the queue is empty.
    KvError popError();
    // The oldest error, kept; a default error when the queue is empty.
    KvError getError() const;
    bool hasError() const;
    void clearError();

private:
    KvPtr<FOTree> m_foTree;
    KvPtr<FContext> m_context;
    KvPtr<DRSettings> m_settings;
    std::deque<KvError> m_errorQueue;
    KvLock m_errorLock;
    int32_t m_twoPassState = 0;
};

} // namespace DroEngine
