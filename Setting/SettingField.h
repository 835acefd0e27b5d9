#pragma once

#include "Setting/DMAppSettings.h"

#include <QString>

#include <span>
#include <variant>

// One member of a settings record and the store key it is kept under. The member's C++ type
// decides the store type: QString a string, int an integer, bool a boolean.
template<class Record>
struct SettingField
{
    const char *key;
    std::variant<QString Record::*, int Record::*, bool Record::*> member;
    // A secret is stored in a protected form: encoded on write, decoded on read.
    bool secret = false;
    // For a secret that only some values make one: whether this value is stored protected (the
    // others are stored as they are). Null protects every value.
    bool (*protectWhen)(const QString &value) = nullptr;
};

// Turns a secret into its stored form and back, one field (named by its key) at a time. A codec
// may keep what it learnt of a field's stored value on decode (for instance that it could not be
// read) and use it on the next encode of the same field.
class SecretCodec
{
public:
    virtual ~SecretCodec() = default;
    // The stored form of plain: protected, or plain itself when protect is false.
    [[nodiscard]] virtual QString encode(const QString &key, const QString &plain, bool protect) = 0;
    [[nodiscard]] virtual QString decode(const QString &key, const QString &stored) = 0;
    // Whether the stored value of the field could not be read at the last decode (it then reads
    // as empty).
    [[nodiscard]] virtual bool unreadable(const QString & /*key*/) const { return false; }
    // Why it could not be read, for the user; "" when it could.
    [[nodiscard]] virtual QString whyUnreadable(const QString & /*key*/) const { return {}; }
};

namespace SettingFieldDetail {
template<class Record>
QString Encoded(const SettingField<Record> &field, SecretCodec &secrets, const QString &key, const QString &plain)
{
    return secrets.encode(key, plain, !field.protectWhen || field.protectWhen(plain));
}
} // namespace SettingFieldDetail

// Reads each field that the store has into the record and writes the record's current value of
// each field that it lacks, in table order. The first exception ends the pass and propagates:
// the fields after it keep their values and are not written.
template<class Record>
void LoadSettingFields(TDMAppSettings &store, const QString &group, Record &record,
                       std::span<const SettingField<Record>> fields, SecretCodec *secrets = nullptr)
{
    for (const auto &field : fields) {
        const QString key = QLatin1String(field.key);
        const bool found = store.Exists(group, key);
        std::visit(
            [&](auto member) {
                using Value = std::remove_cvref_t<decltype(record.*member)>;
                if constexpr (std::is_same_v<Value, QString>) {
                    const bool secret = field.secret && secrets;
                    if (found)
                        record.*member = secret ? secrets->decode(key, store.GetString(group, key))
                                                : store.GetString(group, key);
                    else
                        store.SetString(group, key,
                                        secret ? SettingFieldDetail::Encoded(field, *secrets, key, record.*member)
                                               : record.*member);
                } else if constexpr (std::is_same_v<Value, int>) {
                    if (found)
                        record.*member = store.GetInteger(group, key);
                    else
                        store.SetInteger(group, key, record.*member);
                } else {
                    if (found)
                        record.*member = store.GetBoolean(group, key) != 0;
                    else
                        store.SetBoolean(group, key, record.*member);
                }
            },
            field.member);
    }
}

// Writes every field in table order; the first exception ends the pass and propagates.
template<class Record>
void SaveSettingFields(TDMAppSettings &store, const QString &group, const Record &record,
                       std::span<const SettingField<Record>> fields, SecretCodec *secrets = nullptr)
{
    for (const auto &field : fields) {
        const QString key = QLatin1String(field.key);
        std::visit(
            [&](auto member) {
                using Value = std::remove_cvref_t<decltype(record.*member)>;
                if constexpr (std::is_same_v<Value, QString>)
                    store.SetString(group, key,
                                    field.secret && secrets
                                        ? SettingFieldDetail::Encoded(field, *secrets, key, record.*member)
                                        : record.*member);
                else if constexpr (std::is_same_v<Value, int>)
                    store.SetInteger(group, key, record.*member);
                else
                    store.SetBoolean(group, key, record.*member);
            },
            field.member);
    }
}
