#pragma once
// Late-bound automation in the manner of OLE Automation: a server's objects are
// reached by member name at every call, with variant arguments, and a failed
// call throws. The export is written against this layer only, so the server
// behind it (our workbook writer, or a recorder in tests) is interchangeable.

#include "platform/Exceptions.h"
#include "platform/FileReplacement.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

class AutomationObject;
class VariantArray;

// Any failure of an automation call: unknown member, wrong arguments, a server
// that refuses the operation or is gone.
class AutomationError : public Exception {
public:
    using Exception::Exception;
};

enum class InvokeKind { PropertyGet, PropertyPut, Method };

// Stands for an optional argument left out (VT_ERROR holding DISP_E_PARAMNOTFOUND).
struct MissingArgument {
    static constexpr std::uint32_t kCode = 0x80020004u;
    bool operator==(const MissingArgument&) const = default;
};

class Variant {
public:
    enum class Kind { Empty, Bool, Int32, Text, Object, Array, Missing };

    Variant() = default;
    Variant(bool value) : value_(value) {}
    Variant(std::int32_t value) : value_(value) {}
    Variant(const QString& text) : value_(text) {}
    // A string literal would otherwise silently become a bool.
    Variant(const char*) = delete;
    Variant(std::shared_ptr<AutomationObject> object) : value_(std::move(object)) {}
    Variant(std::shared_ptr<const VariantArray> array) : value_(std::move(array)) {}
    Variant(MissingArgument missing) : value_(missing) {}

    static Variant Missing() { return Variant(MissingArgument{}); }

    Kind GetKind() const { return static_cast<Kind>(value_.index()); }
    bool IsEmpty() const { return GetKind() == Kind::Empty; }
    bool IsMissing() const { return GetKind() == Kind::Missing; }

    // Each throws AutomationError when the variant holds another kind (no
    // coercion: the servers here are strict about what they accept).
    bool ToBool() const;
    std::int32_t ToInt32() const;
    const QString& ToText() const;
    const std::shared_ptr<AutomationObject>& ToObject() const;
    const VariantArray& ToArray() const;

    // A short readable form for call traces: false, -4167, "text", <object>,
    // array[65536x7], missing, empty.
    QString Describe() const;

private:
    std::variant<std::monostate, bool, std::int32_t, QString, std::shared_ptr<AutomationObject>,
                 std::shared_ptr<const VariantArray>, MissingArgument>
        value_;
};

// A two-dimensional array of variants with lower bounds 0; every element starts
// empty. Only the first StoredRows() rows take memory: a block as tall as a
// whole sheet costs what its filled rows cost, and the rows below read as empty.
class VariantArray {
public:
    VariantArray(int rows, int cols) : VariantArray(rows, cols, rows) {}
    // storedRows is kept within 0 and rows.
    VariantArray(int rows, int cols, int storedRows);
    int Rows() const { return rows_; }
    int Cols() const { return cols_; }
    int StoredRows() const { return storedRows_; }
    const Variant& At(int row, int col) const { return row < storedRows_ ? items_[Index(row, col)] : EmptyItem(); }
    // Only stored rows can be written: throws std::out_of_range below them.
    Variant& At(int row, int col);

private:
    static const Variant& EmptyItem();
    std::size_t Index(int row, int col) const { return static_cast<std::size_t>(row) * cols_ + col; }
    int rows_;
    int cols_;
    int storedRows_;
    std::vector<Variant> items_;
};

using Arguments = std::vector<Variant>;

// One object of a server. Member names are matched without regard to case, as
// late binding resolves them.
class AutomationObject {
public:
    virtual ~AutomationObject() = default;
    // A display name for traces and messages.
    virtual QString Path() const = 0;
    virtual Variant Invoke(const QString& member, InvokeKind kind, const Arguments& args) = 0;
};

// A reference to a server object, as a late-bound variable holds one. An empty
// reference fails every call, like a variable that never got its server.
class ObjectRef {
public:
    ObjectRef() = default;
    explicit ObjectRef(std::shared_ptr<AutomationObject> object) : object_(std::move(object)) {}

    Variant Get(const QString& member, const Arguments& args = {}) const;
    void Put(const QString& member, const Variant& value) const;
    Variant Call(const QString& member, const Arguments& args = {}) const;
    // Get for a member that yields an object; fails when it yields anything else.
    ObjectRef GetObject(const QString& member, const Arguments& args = {}) const;

    bool IsNull() const { return !object_; }
    const std::shared_ptr<AutomationObject>& Object() const { return object_; }

private:
    AutomationObject& Checked(const QString& member) const;
    std::shared_ptr<AutomationObject> object_;
};

// Where application objects come from: a running instance, or a new one. Both
// throw AutomationError when they cannot deliver.
class AutomationServerFactory {
public:
    virtual ~AutomationServerFactory() = default;
    virtual ObjectRef GetActiveObject(const QString& progId) = 0;
    virtual ObjectRef CreateObject(const QString& progId) = 0;
    // Which read-only file the servers created from now on may replace when
    // they save: the export says what the user agreed to.
    virtual void SetReadOnlyReplacement(const ReadOnlyReplacementAllowed&) {}
};

// Helpers for servers checking what a call brings.
bool MemberIs(const QString& member, const char* name);
[[noreturn]] void ThrowUnknownMember(const AutomationObject& object, const QString& member, InvokeKind kind);
// The argument at index, or an empty variant when absent; a missing marker counts as absent.
Variant OptionalArgument(const Arguments& args, std::size_t index);
// Fails unless the call brings exactly count arguments, none of them missing.
void RequireArguments(const Arguments& args, std::size_t count, const QString& what);
