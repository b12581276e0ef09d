/*
 * Decodes the arguments from index 1 on, with an empty text standing in for a null or undecodable
 * one.
 */
#include "halyx/startup/command_line.h"

#include <QStringDecoder>

QStringList commandLineArgumentsUtf8(int argc, const char* const argv[]) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        if (argv[i] == nullptr) {
            arguments.append(QString());
            continue;
        }
        // Stateless, so a sequence cut off at an argument's end counts as an error.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = decoder.decode(QByteArrayView(argv[i]));
        arguments.append(decoder.hasError() ? QString() : text);
    }
    return arguments;
}
