/*
 * Records automation traffic for tests. CreateObject hands out a RecordedObject named
 * "application", and each Invoke on such an object goes to AutomationRecorder::Record. Record logs
 * the call and may throw at a chosen call index. It then either forwards the call to the real
 * server's object, wrapping any object result in a new RecordedObject with a longer path, or lets
 * Answer make up a result. Each RecordedObject counts itself in and out of the recorder, which is
 * how ObjectsAlive knows whether references remain.
 */
#include "output/spreadsheet/AutomationRecorder.h"

#include <QStringList>

namespace {
// Every object of the recorder is known by the chain that produced it, e.g.
// application.Workbooks.Item(1).Worksheets; target is the real server's
// object behind it, if any.
class RecordedObject : public AutomationObject {
public:
    // Holds the recorder by reference, so the recorder must outlive every object it hands out,
    // including those kept in calls_ as arguments.
    RecordedObject(AutomationRecorder& recorder, QString path, ObjectRef target)
        : recorder_(recorder), path_(std::move(path)), target_(std::move(target))
    {
        recorder_.ObjectBorn();
    }
    // Paired with ObjectBorn in the constructor, so the counter equals the number of live
    // wrappers.
    ~RecordedObject() override { recorder_.ObjectGone(); }

    QString Path() const override { return path_; }
    const ObjectRef& Target() const { return target_; }
    Variant Invoke(const QString& member, InvokeKind kind, const Arguments& args) override
    {
        return recorder_.Record(path_, target_, member, kind, args);
    }

private:
    AutomationRecorder& recorder_;
    QString path_;
    ObjectRef target_;
};

QString DescribeArguments(const Arguments& args)
{
    QStringList parts;
    for (const Variant& arg : args)
        parts << arg.Describe();
    return parts.join(QStringLiteral(", "));
}

QString KindWord(InvokeKind kind)
{
    switch (kind) {
    case InvokeKind::PropertyGet:
        return QStringLiteral("get");
    case InvokeKind::PropertyPut:
        return QStringLiteral("put");
    case InvokeKind::Method:
        return QStringLiteral("call");
    }
    return {};
}

// The real server knows its own objects only.
Arguments Unwrapped(const Arguments& args)
{
    // A recorded wrapper is replaced by its target, which is a null object when the wrapper has
    // none; other variants pass unchanged. An object argument holding a null pointer makes
    // ToObject throw here.
    Arguments inner = args;
    for (Variant& arg : inner)
        if (arg.GetKind() == Variant::Kind::Object)
            if (const auto* recorded = dynamic_cast<const RecordedObject*>(arg.ToObject().get()))
                arg = Variant(recorded->Target().Object());
    return inner;
}
} // namespace

QString RecordedCall::ToString() const
{
    // A call without arguments prints no parentheses, as in "get application.Workbooks".
    QString text = KindWord(kind) + QLatin1Char(' ') + object + QLatin1Char('.') + member;
    if (!args.empty())
        text += QLatin1Char('(') + DescribeArguments(args) + QLatin1Char(')');
    return text;
}

ObjectRef AutomationRecorder::GetActiveObject(const QString&)
{
    // Counted before refusing, so a test can see how often a running instance was asked for.
    ++activeRequests_;
    throw AutomationError(QStringLiteral("Operation unavailable"));
}

ObjectRef AutomationRecorder::CreateObject(const QString& progId)
{
    // Checked before the server is asked, so a refused start creates nothing. progId is logged
    // only after the server's own CreateObject has returned without throwing. The path is
    // "application" whatever progId is.
    if (refuseToStart_)
        throw AutomationError(QStringLiteral("Invalid class string"));
    ObjectRef target = server_ ? server_->CreateObject(progId) : ObjectRef();
    created_.push_back(progId);
    return ObjectRef(std::make_shared<RecordedObject>(*this, QStringLiteral("application"), std::move(target)));
}

std::vector<QString> AutomationRecorder::Trace() const
{
    std::vector<QString> lines;
    lines.reserve(calls_.size());
    for (const RecordedCall& call : calls_)
        lines.push_back(call.ToString());
    return lines;
}

Variant AutomationRecorder::Record(const QString& path, const ObjectRef& target, const QString& member, InvokeKind kind,
                                   const Arguments& args)
{
    // Logged before the failure check, so the refused call is the last entry of the trace;
    // FailAtCall(2) makes the third call of the whole session throw. The log keeps the arguments
    // as given, with wrappers, not the unwrapped ones.
    calls_.push_back({path, member, kind, args});
    if (failAt_ && *failAt_ == calls_.size() - 1)
        throw AutomationError(QStringLiteral("Call %1 refused").arg(calls_.back().ToString()));
    // The child path names the object this call yields, such as application.Workbooks.Item(1),
    // with arguments in their Describe form.
    QString childPath = path + QLatin1Char('.') + member;
    if (!args.empty())
        childPath += QLatin1Char('(') + DescribeArguments(args) + QLatin1Char(')');
    if (server_)
        return Wrap(target.Object() ? target.Object()->Invoke(member, kind, Unwrapped(args)) : Variant(), childPath);
    return Answer(childPath, member, kind, args);
}

Variant AutomationRecorder::Wrap(const Variant& result, const QString& path)
{
    // Only object results are wrapped; numbers, text and arrays are returned as the server gave
    // them.
    if (result.GetKind() != Variant::Kind::Object)
        return result;
    return Variant(
        std::shared_ptr<AutomationObject>(std::make_shared<RecordedObject>(*this, path, ObjectRef(result.ToObject()))));
}

// Without a server behind: puts answer nothing, Count tells the sheets added
// so far, everything else yields a fresh object.
Variant AutomationRecorder::Answer(const QString& path, const QString& member, InvokeKind kind, const Arguments&)
{
    if (kind == InvokeKind::PropertyPut)
        return {};
    // Count is checked before Add, so it reports the sheets added so far: 1 at first, 2 after one
    // Worksheets.Add. An Add on Workbooks does not count, because the path must contain
    // ".Worksheets.Add".
    if (MemberIs(member, "Count"))
        return Variant(sheetCount_);
    if (MemberIs(member, "Add") && path.contains(QLatin1String(".Worksheets.Add")))
        ++sheetCount_;
    // Every other get or call, including Add itself, yields a fresh object with no target.
    return Variant(std::shared_ptr<AutomationObject>(std::make_shared<RecordedObject>(*this, path, ObjectRef())));
}
