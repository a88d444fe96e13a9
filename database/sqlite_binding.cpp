/*
 * Carries values between Qt and SQLite in both directions and turns SQLite's failures into the
 * program's error numbers. Bind fills a statement's parameters, ReadColumn turns a result column
 * into a QVariant, and ThrowEngineError passes a caught exception through EngineNumber to Throw.
 * The Texts given to Bind have to outlive the statement's run, because most texts are bound by
 * pointer.
 */
#include "database/sqlite_binding.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include "platform/error_catalogue.h"
#include "platform/kestrom_error.h"

namespace kestrom::database {

// The extended code is tried first, as the primary code is the same for every kind of constraint.
// A constraint not listed, such as a foreign key, ends as EngineError.
int EngineNumber(int code, int extended, const QString& message) {
    switch (extended) {
        case SQLITE_CONSTRAINT_UNIQUE:
        case SQLITE_CONSTRAINT_PRIMARYKEY:
            return err::DuplicateKey;
        case SQLITE_CONSTRAINT_CHECK:  // the only checks are text field sizes
            return err::FieldTooSmall;
        case SQLITE_CONSTRAINT_NOTNULL:
            return err::NullValue;
        default:
            break;
    }
    // The low byte of an extended code is its primary code: SQLITE_IOERR_READ, 266, gives 10,
    // which is SQLITE_IOERR.
    switch (code & 0xff) {
        case SQLITE_BUSY:
            return err::OpenedExclusively;
        case SQLITE_LOCKED:
            return err::TableLocked;
        case SQLITE_NOTADB:
            return err::UnrecognizedFormat;
        case SQLITE_CORRUPT:
            return err::DatabaseDamaged;
        case SQLITE_CANTOPEN:
            return err::InvalidPath;
        case SQLITE_READONLY:
            return err::ReadOnly;
        case SQLITE_FULL:
            return err::NoDiskSpace;
        case SQLITE_IOERR:
            return err::DiskError;
        case SQLITE_ERROR:
            if (message.startsWith(u"no such table")) return err::TableNotFound;
            if (message.startsWith(u"no such column")) return err::ItemNotFound;
            // Has to come before the next test, which this message would match too.
            if (message.startsWith(u"output file already exists")) return err::DatabaseExists;
            if (message.contains(u"already exists")) return err::TableExists;
            break;
        default:
            break;
    }
    return err::EngineError;
}

[[noreturn]] void Throw(int number, const QString& description) {
    throw KestromError(number, description.isEmpty() ? ErrorDescription(number) : description);
}

std::string Utf8(const QString& text) { return text.toStdString(); }

void Bind(SQLite::Statement& statement, const QVariantList& values, Texts& texts) {
    texts.reserve(texts.size() + static_cast<size_t>(values.size()));
    for (int i = 0; i < values.size(); ++i) {
        const QVariant& v = values[i];
        // SQLite numbers parameters from 1, so values[0] goes to ?1.
        const int index = i + 1;
        // In Qt 6 this does not look inside a string: a null QString goes on to the default case
        // and is bound as empty text, which a NOT NULL column accepts.
        if (v.isNull()) {
            statement.bind(index);
            continue;
        }
        switch (v.typeId()) {
            case QMetaType::Bool:
                // True is stored as -1, so SQL that compares with 1 would miss it. ReadColumn
                // gives it back as an integer, not a bool.
                statement.bind(index, static_cast<int64_t>(v.toBool() ? -1 : 0));
                break;
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::Long:
            case QMetaType::LongLong:
            case QMetaType::Short:
            case QMetaType::UShort:
                statement.bind(index, static_cast<int64_t>(v.toLongLong()));
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                statement.bind(index, v.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray bytes = v.toByteArray();
                // This bind copies the bytes, so the local array may go away.
                statement.bind(index, bytes.constData(), static_cast<int>(bytes.size()));
                break;
            }
            case QMetaType::QDate:
                statement.bind(index, Utf8(v.toDate().toString(Qt::ISODate)));
                break;
            default: {
                // Kept in texts because bindNoCopy stores only the pointer.
                texts.push_back(v.toString().toUtf8());
                const QByteArray& text = texts.back();
                // bindNoCopy reads up to the first zero byte and would cut "a\0b" to "a"; the
                // std::string carries its length and is copied.
                if (text.contains('\0')) {
                    statement.bind(index, std::string(text.constData(), text.size()));
                } else {
                    statement.bindNoCopy(index, text.constData());
                }
                break;
            }
        }
    }
}

QVariant ReadColumn(const SQLite::Statement& statement, int index) {
    const SQLite::Column column = statement.getColumn(index);
    switch (column.getType()) {
        case SQLITE_INTEGER:
            return QVariant(static_cast<qlonglong>(column.getInt64()));
        case SQLITE_FLOAT:
            return QVariant(column.getDouble());
        case SQLITE_TEXT:
            return QVariant(QString::fromUtf8(column.getText(), column.getBytes()));
        case SQLITE_BLOB:
            return QVariant(
                QByteArray(static_cast<const char*>(column.getBlob()), column.getBytes()));
        // NULL becomes an invalid QVariant, which reads as an empty string or 0.
        default:
            return QVariant();
    }
}

void ThrowEngineError(const SQLite::Exception& e) {
    const QString message = QString::fromUtf8(e.what());
    Throw(EngineNumber(e.getErrorCode(), e.getExtendedErrorCode(), message), message);
}

// Doubles inner quotes, so my"list becomes "my""list" and remains one identifier.
QString QuoteIdentifier(const QString& name) {
    QString quoted = name;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

}  // namespace kestrom::database
