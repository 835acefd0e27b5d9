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
};

// Turns a secret into its stored form and back; decode throws when a stored value cannot be read.
class SecretCodec
{
public:
    virtual ~SecretCodec() = default;
    [[nodiscard]] virtual QString encode(const QString &plain) = 0;
    [[nodiscard]] virtual QString decode(const QString &stored) = 0;
};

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
                        record.*member = secret ? secrets->decode(store.GetString(group, key))
                                                : store.GetString(group, key);
                    else
                        store.SetString(group, key, secret ? secrets->encode(record.*member) : record.*member);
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
                                    field.secret && secrets ? secrets->encode(record.*member) : record.*member);
                else if constexpr (std::is_same_v<Value, int>)
                    store.SetInteger(group, key, record.*member);
                else
                    store.SetBoolean(group, key, record.*member);
            },
            field.member);
    }
}
