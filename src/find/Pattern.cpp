#include "Pattern.h"

#include <QCoreApplication>

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

namespace find
{

Pattern::Pattern(const QString& pattern)
{
    // A callout before every item lets a search be stopped inside one long engine call, which
    // neither a limit on start positions (\G and the verbs look at where a call began) nor the
    // match limit (counted afresh at every start position) can do.
    int error = 0;
    PCRE2_SIZE offset = 0;
    auto compile = [&](uint32_t options) {
        return pcre2_compile_16(reinterpret_cast<PCRE2_SPTR16>(pattern.utf16()),
                                PCRE2_SIZE(pattern.size()), PCRE2_UTF | PCRE2_MULTILINE | options,
                                &error, &offset, nullptr);
    };
    pcre2_code_16* code = compile(PCRE2_AUTO_CALLOUT);
    if (!code) {
        m_error = engineMessage(error);
        m_errorOffset = int(offset);
    }
    // The callouts make a compiled pattern several times larger: one of many thousand items may
    // fit only without them, but its search could then not be stopped inside one engine call,
    // which may last minutes. Such a pattern is refused.
    if (!code && error == PCRE2_ERROR_PATTERN_TOO_LARGE) {
        pcre2_code_16* plain = compile(0); // tells a large pattern from a faulty one
        m_tooLarge = plain != nullptr;
        pcre2_code_free_16(plain);
        // A faulty one is told by its fault.
        if (!m_tooLarge) {
            m_error = engineMessage(error);
            m_errorOffset = int(offset);
        }
    }
    if (!code)
        return;
    // Without JIT the engine still matches, only slower.
    pcre2_jit_compile_16(code, PCRE2_JIT_COMPLETE);
    m_code.reset(code, pcre2_code_free_16);
}

QString Pattern::problem() const
{
    if (m_tooLarge)
        return QCoreApplication::translate(
            "find", "The pattern is too large to be searched: a search of it could not be "
                    "stopped. Make it shorter, or search for its parts one by one.");
    if (!isValid())
        return QCoreApplication::translate(
                   "find", "The pattern is not a valid regular expression: %1 at position %2.")
            .arg(m_error)
            .arg(m_errorOffset);
    return {};
}

QString engineMessage(int errorCode)
{
    PCRE2_UCHAR16 buffer[256];
    const int length = pcre2_get_error_message_16(errorCode, buffer, 256);
    return length < 0 ? QCoreApplication::translate("find", "error %1").arg(errorCode)
                      : QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer), length);
}

} // namespace find
