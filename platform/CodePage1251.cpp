#include "platform/CodePage1251.h"

#include <iconv.h>

#include <cerrno>
#include <mutex>
#include <stdexcept>

namespace {

// One converter per direction, reused: opening iconv per cell would dominate
// the time of a 131 070-row project file.
class Converter {
public:
    Converter(const char* to, const char* from) : handle_(iconv_open(to, from))
    {
        if (handle_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error("code page 1251 converter is not available");
    }
    ~Converter() { iconv_close(handle_); }

    // Converts what it can; an unconvertible input unit is skipped and
    // replaced by what replacementFor gives for it.
    template <class Replacement>
    QByteArray Convert(const char* in, size_t inSize, size_t unitSize, Replacement replacementFor)
    {
        std::lock_guard lock(mutex_);
        QByteArray out;
        out.resize(static_cast<qsizetype>(inSize * 4 + 8));
        char* src = const_cast<char*>(in);
        size_t srcLeft = inSize;
        char* dst = out.data();
        size_t dstLeft = static_cast<size_t>(out.size());
        iconv(handle_, nullptr, nullptr, nullptr, nullptr);
        while (srcLeft > 0) {
            if (iconv(handle_, &src, &srcLeft, &dst, &dstLeft) != static_cast<size_t>(-1))
                break;
            if (errno != EILSEQ && errno != EINVAL)
                break;
            const size_t skip = std::min(unitSize, srcLeft);
            const QByteArray replacement = replacementFor(src, skip);
            src += skip;
            srcLeft -= skip;
            for (char c : replacement) {
                *dst++ = c;
                --dstLeft;
            }
        }
        out.resize(dst - out.data());
        return out;
    }

private:
    iconv_t handle_;
    std::mutex mutex_;
};

// One per direction for the whole process on purpose: the C library's
// converter, opened once and reused; converting is a pure function of the bytes.
Converter& Encoder()
{
    static Converter converter("CP1251", "UTF-16LE");
    return converter;
}

Converter& Decoder()
{
    static Converter converter("UTF-16LE", "CP1251");
    return converter;
}

// The character the unassigned byte 0x98 stands for inside the program.
constexpr QChar kUnassigned(0x0098);

bool IsAscii(const char* bytes, int size)
{
    for (int i = 0; i < size; ++i)
        if (static_cast<unsigned char>(bytes[i]) >= 0x80)
            return false;
    return true;
}

} // namespace

QByteArray ToCp1251(const QString& text)
{
    bool ascii = true;
    for (QChar ch : text)
        if (ch.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii)
        return text.toLatin1();
    return Encoder().Convert(
        reinterpret_cast<const char*>(text.utf16()), static_cast<size_t>(text.size()) * 2, 2,
        [](const char* unit, size_t size) {
            return size == 2 && QChar(static_cast<char16_t>(static_cast<unsigned char>(unit[0]) |
                                                            static_cast<unsigned char>(unit[1]) << 8)) == kUnassigned
                       ? QByteArray("\x98", 1)
                       : QByteArray("?");
        });
}

QString FromCp1251(const char* bytes, int size)
{
    if (size <= 0)
        return QString();
    if (IsAscii(bytes, size))
        return QString::fromLatin1(bytes, size);
    // 0x98 is the one byte 1251 leaves unassigned; it becomes U+0098, as the
    // Windows converter makes it, and goes back as the same byte.
    const QByteArray utf16 = Decoder().Convert(bytes, static_cast<size_t>(size), 1,
                                               [](const char*, size_t) { return QByteArray("\x98\x00", 2); });
    return QString(reinterpret_cast<const QChar*>(utf16.constData()), utf16.size() / 2);
}

QString FromCp1251(const QByteArray& bytes)
{
    return FromCp1251(bytes.constData(), static_cast<int>(bytes.size()));
}
