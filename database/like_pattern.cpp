/*
 * Translates the program's wildcards into LIKE wildcards in one pass, putting the escape before
 * characters that LIKE would otherwise interpret: a*b_c becomes a%b\_c, and an empty pattern stays
 * empty.
 */
#include "database/like_pattern.h"

namespace kestrom::database {

QString LikePattern(const QString& pattern) {
    QString like;
    like.reserve(pattern.size() + 4);
    for (const QChar ch : pattern) {
        switch (ch.unicode()) {
            case u'*':
                like += u'%';
                break;
            case u'?':
                like += u'_';
                break;
            case u'%':
            case u'_':
            case kLikeEscape:
                like += kLikeEscape;
                like += ch;
                break;
            default:
                like += ch;
                break;
        }
    }
    return like;
}

}  // namespace kestrom::database
