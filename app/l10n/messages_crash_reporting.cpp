// Texts of the bug report's feedback form.

#include "l10n/message_catalogue.h"

namespace {

// Provides the labels and the hint text of the feedback form in English and Chinese. In the long
// hint, adjacent literals join into one string and only the comma after "or mods." separates the
// two languages, so a comma added between the pieces would give the row an extra entry. The blank
// line between the paragraphs comes from the two newlines inside the text.
const MessageTable crashReportingMessages("crashReporting", {
    {"crashReporting.feedback.nameLabel", u"Username (not required)", u"用户名（选填）"},
    {"crashReporting.feedback.emailLabel", u"Email (definitely not required!)", u"邮箱（真的不必填！）"},
    {"crashReporting.feedback.messageLabel", u"Description", u"问题描述"},
    {"crashReporting.feedback.required", u"(required)", u"（必填）"},
    {"crashReporting.feedback.messagePlaceholder",
     u"Please describe the issue you are experiencing with Halyx.\n\n"
     u"Halyx is not affiliated with Fractal Softworks and cannot help with issues with the game, payments, license keys, "
     u"or mods.",
     u"请描述你在使用 Halyx 时遇到的问题。\n\n"
     u"Halyx 与 Fractal Softworks 无隶属关系，无法协助解决游戏本体、付款、许可证密钥或模组相关的问题。"},
});

}  // namespace
