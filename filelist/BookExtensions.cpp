/*
 * Holds the fixed list of readable book extensions and matches paths and typed lists against it.
 * HasBookExtension tests each extension as a case-insensitive suffix, and ParseExtensionList turns
 * each comma-separated name into the lower-case dotted form that BookExtensions uses before
 * checking it.
 */
#include "filelist/BookExtensions.h"

#include <algorithm>

const QStringList& BookExtensions()
{
    // Built once on the first call, so every caller gets the same list.
    static const QStringList extensions{
        QStringLiteral(".mobi"), QStringLiteral(".azw3"), QStringLiteral(".azw"), QStringLiteral(".prc"),
        QStringLiteral(".pdb"),  QStringLiteral(".epub"), QStringLiteral(".fb2"), QStringLiteral(".fb2.zip"),
        QStringLiteral(".html"), QStringLiteral(".htm"),  QStringLiteral(".xhtml"), QStringLiteral(".txt"),
        QStringLiteral(".docx"), QStringLiteral(".odt"),  QStringLiteral(".cbz"), QStringLiteral(".cbr"),
        QStringLiteral(".cb7"),  QStringLiteral(".pdf")};
    return extensions;
}

bool HasBookExtension(const QString& path, const QStringList& extensions)
{
    return std::any_of(extensions.cbegin(), extensions.cend(),
                       [&](const QString& e) { return path.endsWith(e, Qt::CaseInsensitive); });
}

std::optional<QStringList> ParseExtensionList(const QString& list, QString* unknown)
{
    QStringList chosen;
    // SkipEmptyParts drops ",," but not " ", which only becomes empty after trimming.
    for (QString name : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        name = name.trimmed().toLower();
        if (name.isEmpty())
            continue;
        if (!name.startsWith(QLatin1Char('.')))
            name.prepend(QLatin1Char('.'));
        // The first unknown name ends the parse: "epub,foo" gives nothing with ".foo" in
        // `unknown`.
        if (!BookExtensions().contains(name)) {
            if (unknown)
                *unknown = name;
            return std::nullopt;
        }
        // "epub,.EPUB" yields a single ".epub", in first-seen order.
        if (!chosen.contains(name))
            chosen.append(name);
    }
    // A list of only commas or spaces yields nothing and leaves `unknown` untouched.
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen;
}
