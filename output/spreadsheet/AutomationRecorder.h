#pragma once
// An automation server that remembers every call: which object, which member,
// how it was invoked and with what. Alone it does nothing and answers every
// get with a new object; in front of another server it passes each call on,
// so a test sees both the calls and what the real server made of them. It can
// be told to fail at any one call, or to refuse to start.

#include "output/spreadsheet/Automation.h"

#include <optional>

struct RecordedCall {
    QString object;
    QString member;
    InvokeKind kind;
    Arguments args;

    // "put application.Visible(false)", "get application.Workbooks.Item(1)" ...
    QString ToString() const;
};

class AutomationRecorder : public AutomationServerFactory {
public:
    explicit AutomationRecorder(std::shared_ptr<AutomationServerFactory> server = nullptr) : server_(std::move(server))
    {}

    ObjectRef GetActiveObject(const QString& progId) override;
    ObjectRef CreateObject(const QString& progId) override;
    void SetReadOnlyReplacement(const ReadOnlyReplacementAllowed& allowed) override
    {
        if (server_)
            server_->SetReadOnlyReplacement(allowed);
    }

    // The call with this index (0-based, counted over every object) throws.
    void FailAtCall(std::optional<std::size_t> index) { failAt_ = index; }
    void RefuseToStart(bool refuse) { refuseToStart_ = refuse; }

    const std::vector<RecordedCall>& Calls() const { return calls_; }
    std::vector<QString> Trace() const;
    const std::vector<QString>& ProgIdsCreated() const { return created_; }
    int ActiveObjectRequests() const { return activeRequests_; }
    // Drops the record, and with it the object arguments it holds.
    void ForgetCalls() { calls_.clear(); }
    // True while a reference handed out by this server is still held.
    bool ObjectsAlive() const { return aliveObjects_ > 0; }

    // Used by the recorder's objects.
    Variant Record(const QString& path, const ObjectRef& target, const QString& member, InvokeKind kind,
                   const Arguments& args);
    void ObjectBorn() { ++aliveObjects_; }
    void ObjectGone() { --aliveObjects_; }

private:
    Variant Answer(const QString& path, const QString& member, InvokeKind kind, const Arguments& args);
    Variant Wrap(const Variant& result, const QString& path);

    std::shared_ptr<AutomationServerFactory> server_;
    std::vector<RecordedCall> calls_;
    std::vector<QString> created_;
    std::optional<std::size_t> failAt_;
    bool refuseToStart_ = false;
    int activeRequests_ = 0;
    int sheetCount_ = 1;
    int aliveObjects_ = 0;
};
