#include "platform/engine/entry_arguments.h"

#include <QCommandLineParser>

namespace engine {

EntryArguments parseEntryArguments(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  QCommandLineOption page(QStringLiteral("page"), QStringLiteral("initial page"),
                          QStringLiteral("NAME"));
  QCommandLineOption lang(QStringLiteral("lang"), QStringLiteral("language code"),
                          QStringLiteral("CODE"));
  QCommandLineOption host(QStringLiteral("host"), QStringLiteral("host socket"),
                          QStringLiteral("SOCKET"));
  parser.addOptions({page, lang, host});
  if (!parser.parse(arguments)) throw EntryArgumentError(parser.errorText().toStdString());
  if (!parser.positionalArguments().isEmpty())
    throw EntryArgumentError("unexpected argument '" +
                             parser.positionalArguments().first().toStdString() + "'");
  for (const auto* option : {&page, &lang, &host})
    if (parser.values(*option).size() > 1)
      throw EntryArgumentError("--" + option->names().first().toStdString() + " given twice");
  EntryArguments out;
  if (parser.isSet(page)) out.page = parser.value(page).toStdString();
  if (parser.isSet(lang)) {
    out.lang = parser.value(lang).toStdString();
    if (out.lang.empty()) throw EntryArgumentError("--lang needs a language code");
  }
  out.hostSocket = parser.value(host).toStdString();
  if (out.hostSocket.empty()) throw EntryArgumentError("--host SOCKET is required");
  return out;
}

}  // namespace engine
