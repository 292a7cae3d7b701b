/*
 * Implements the variant values, arrays and object references of the automation layer, plus the
 * helpers that server objects use to check calls. Every typed read of a Variant either yields the
 * held value or throws AutomationError through ThrowMismatch, so no conversion happens silently.
 * ObjectRef turns Get, Put and Call into one Invoke on the referenced object after checking that
 * it exists. A server's Invoke then reads the call with MemberIs, OptionalArgument and
 * RequireArguments, and calls ThrowUnknownMember for a member it does not handle.
 */
#include "output/spreadsheet/Automation.h"

#include <algorithm>
#include <stdexcept>

namespace {
// Names used in error messages; the trailing "?" is reached only by a value outside the
// enumerators.
const char* KindName(Variant::Kind kind)
{
    switch (kind) {
    case Variant::Kind::Empty:
        return "empty";
    case Variant::Kind::Bool:
        return "boolean";
    case Variant::Kind::Int32:
        return "integer";
    case Variant::Kind::Text:
        return "text";
    case Variant::Kind::Object:
        return "object";
    case Variant::Kind::Array:
        return "array";
    case Variant::Kind::Missing:
        return "missing argument";
    }
    return "?";
}

// For example, ToInt32 on a text variant throws "Type mismatch: integer expected, text given".
[[noreturn]] void ThrowMismatch(Variant::Kind wanted, Variant::Kind held)
{
    throw AutomationError(QStringLiteral("Type mismatch: %1 expected, %2 given")
                              .arg(QLatin1String(KindName(wanted)), QLatin1String(KindName(held))));
}

const char* InvokeKindName(InvokeKind kind)
{
    switch (kind) {
    case InvokeKind::PropertyGet:
        return "get";
    case InvokeKind::PropertyPut:
        return "put";
    case InvokeKind::Method:
        return "call";
    }
    return "?";
}
} // namespace

bool Variant::ToBool() const
{
    if (const auto* value = std::get_if<bool>(&value_))
        return *value;
    ThrowMismatch(Kind::Bool, GetKind());
}

std::int32_t Variant::ToInt32() const
{
    if (const auto* value = std::get_if<std::int32_t>(&value_))
        return *value;
    ThrowMismatch(Kind::Int32, GetKind());
}

const QString& Variant::ToText() const
{
    if (const auto* value = std::get_if<QString>(&value_))
        return *value;
    ThrowMismatch(Kind::Text, GetKind());
}

// A held but null object pointer fails too, and is reported as kind object, since GetKind looks
// only at which alternative is held.
const std::shared_ptr<AutomationObject>& Variant::ToObject() const
{
    const auto* value = std::get_if<std::shared_ptr<AutomationObject>>(&value_);
    if (value && *value)
        return *value;
    ThrowMismatch(Kind::Object, GetKind());
}

const VariantArray& Variant::ToArray() const
{
    const auto* value = std::get_if<std::shared_ptr<const VariantArray>>(&value_);
    if (value && *value)
        return **value;
    ThrowMismatch(Kind::Array, GetKind());
}

QString Variant::Describe() const
{
    // Relies on Kind following the order of the std::variant alternatives, because GetKind is the
    // alternative's index.
    switch (GetKind()) {
    case Kind::Empty:
        return QStringLiteral("empty");
    case Kind::Bool:
        return ToBool() ? QStringLiteral("true") : QStringLiteral("false");
    case Kind::Int32:
        return QString::number(ToInt32());
    case Kind::Text:
        return QLatin1Char('"') + ToText() + QLatin1Char('"');
    case Kind::Object: {
        // Read with std::get rather than ToObject, so a null pointer prints "nothing" instead of
        // throwing; the array case does the same with "array[]".
        const auto& object = std::get<std::shared_ptr<AutomationObject>>(value_);
        return object ? object->Path() : QStringLiteral("nothing");
    }
    case Kind::Array: {
        const auto& array = std::get<std::shared_ptr<const VariantArray>>(value_);
        return array ? QStringLiteral("array[%1x%2]").arg(array->Rows()).arg(array->Cols()) : QStringLiteral("array[]");
    }
    case Kind::Missing:
        return QStringLiteral("missing");
    }
    return {};
}

// Negative sizes become 0. The initialisers run in declaration order, so rows_ is already set when
// storedRows_ is clamped to it, and items_ is sized from storedRows_: VariantArray(65536, 7, 10)
// allocates 70 variants.
VariantArray::VariantArray(int rows, int cols, int storedRows)
    : rows_(std::max(rows, 0)), cols_(std::max(cols, 0)), storedRows_(std::clamp(storedRows, 0, rows_)),
      items_(static_cast<std::size_t>(storedRows_) * cols_)
{}

Variant& VariantArray::At(int row, int col)
{
    // Bounded by storedRows_, not rows_: a row that the const At reads as empty still cannot be
    // written.
    if (row < 0 || row >= storedRows_ || col < 0 || col >= cols_)
        throw std::out_of_range("VariantArray: element outside the stored rows");
    return items_[Index(row, col)];
}

const Variant& VariantArray::EmptyItem()
{
    // One function-local static, built on first use, serves every array; callers only ever get it
    // by const reference.
    static const Variant empty;
    return empty;
}

AutomationObject& ObjectRef::Checked(const QString& member) const
{
    // member only feeds the message; an empty reference fails before anything reaches a server.
    if (!object_)
        throw AutomationError(QStringLiteral("Object required for \"%1\": no automation server").arg(member));
    return *object_;
}

Variant ObjectRef::Get(const QString& member, const Arguments& args) const
{
    return Checked(member).Invoke(member, InvokeKind::PropertyGet, args);
}

void ObjectRef::Put(const QString& member, const Variant& value) const
{
    // A put is an Invoke whose only argument is the new value.
    Checked(member).Invoke(member, InvokeKind::PropertyPut, {value});
}

Variant ObjectRef::Call(const QString& member, const Arguments& args) const
{
    return Checked(member).Invoke(member, InvokeKind::Method, args);
}

ObjectRef ObjectRef::GetObject(const QString& member, const Arguments& args) const
{
    // ToObject throws when the result is not an object or holds a null pointer, so the returned
    // reference is never empty.
    return ObjectRef(Get(member, args).ToObject());
}

bool MemberIs(const QString& member, const char* name)
{
    // name is read as Latin-1. With Qt::CaseInsensitive, "count" matches "Count".
    return member.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

void ThrowUnknownMember(const AutomationObject& object, const QString& member, InvokeKind kind)
{
    // The message reads, for example, application does not support put of "Visible".
    throw AutomationError(QStringLiteral("%1 does not support %2 of \"%3\"")
                              .arg(object.Path(), QLatin1String(InvokeKindName(kind)), member));
}

// Returns a copy. A missing marker and an index past the end both give an empty variant, so a
// server need not tell them apart.
Variant OptionalArgument(const Arguments& args, std::size_t index)
{
    if (index >= args.size() || args[index].IsMissing())
        return {};
    return args[index];
}

// The count must match exactly, and no argument may be missing or empty. With an empty second
// argument out of two, the message still says 2 given.
void RequireArguments(const Arguments& args, std::size_t count, const QString& what)
{
    bool complete = args.size() == count;
    for (const Variant& arg : args)
        complete = complete && !arg.IsMissing() && !arg.IsEmpty();
    if (!complete)
        throw AutomationError(
            QStringLiteral("%1 takes %2 argument(s), %3 given").arg(what).arg(count).arg(args.size()));
}
