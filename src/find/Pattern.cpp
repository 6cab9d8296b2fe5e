#include "Pattern.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

namespace find
{

Pattern::Pattern(const QString& pattern)
{
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code_16* code = pcre2_compile_16(
        reinterpret_cast<PCRE2_SPTR16>(pattern.utf16()), PCRE2_SIZE(pattern.size()),
        PCRE2_UTF | PCRE2_MULTILINE | PCRE2_USE_OFFSET_LIMIT, &error, &offset, nullptr);
    if (!code) {
        m_error = engineMessage(error);
        m_errorOffset = int(offset);
        return;
    }
    // Without JIT the engine still matches, only slower.
    pcre2_jit_compile_16(code, PCRE2_JIT_COMPLETE);
    m_code.reset(code, pcre2_code_free_16);
    m_splittable =
        !pattern.contains(QLatin1String("\\G")) && !pattern.contains(QLatin1String("(*"));
}

QString engineMessage(int errorCode)
{
    PCRE2_UCHAR16 buffer[256];
    const int length = pcre2_get_error_message_16(errorCode, buffer, 256);
    return length < 0 ? QStringLiteral("error %1").arg(errorCode)
                      : QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer), length);
}

} // namespace find
