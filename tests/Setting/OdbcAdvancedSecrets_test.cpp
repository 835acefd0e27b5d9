/*
 * Checks how passwords inside an ODBC option text are hidden for display and put back after
 * editing. One table drives Masked() and HoldsSecret() and also requires that Unmasked() turns an
 * untouched masked text back into the real one. The other table gives Unmasked() an edited text
 * together with the real one and states the result.
 */
#include "Setting/OdbcAdvancedSecrets.h"

#include <gtest/gtest.h>

namespace {

// "#" stands for the mask in the expected texts.
QString WithMask(const char *text)
{
    return QString::fromUtf8(text).replace(QLatin1Char('#'), OdbcAdvancedSecrets::Mask());
}

struct MaskCase
{
    const char *text;
    const char *masked;
    // False also for a password pair without a value, as in "PWD=;DSN=x", where the masked text
    // equals the original.
    bool holdsSecret;
};

class OdbcAdvancedMasking : public testing::TestWithParam<MaskCase>
{
};

TEST_P(OdbcAdvancedMasking, hides_only_the_values_of_password_pairs)
{
    const QString text = QString::fromUtf8(GetParam().text);
    EXPECT_EQ(OdbcAdvancedSecrets::Masked(text), WithMask(GetParam().masked));
    EXPECT_EQ(OdbcAdvancedSecrets::HoldsSecret(text), GetParam().holdsSecret);
    // Left as shown, the masked text stands for the real one.
    EXPECT_EQ(OdbcAdvancedSecrets::Unmasked(OdbcAdvancedSecrets::Masked(text), text), text);
}

// In "Pwd={a;b}}c};Port=1" the semicolon inside the braces does not end the pair and "}}" is a
// literal brace, so the value runs to the single "}" and Port stays visible. Names must match as a
// whole: MyPWD and PWDX are left alone. Blanks around a value stay outside the mask.
INSTANTIATE_TEST_SUITE_P(
    Texts, OdbcAdvancedMasking,
    testing::Values(MaskCase{"DSN=pg;Port=5432", "DSN=pg;Port=5432", false},
                    MaskCase{"DSN=pg;PWD=s3cret;Port=5432", "DSN=pg;PWD=#;Port=5432", true},
                    MaskCase{"uid=me; password = hunter2 ;x=1", "uid=me; password = # ;x=1", true},
                    MaskCase{"Pwd={a;b}}c};Port=1", "Pwd=#;Port=1", true},
                    MaskCase{"PWD={unclosed;Port=1", "PWD=#", true}, // the brace runs to the end
                    MaskCase{"PWD=;DSN=x", "PWD=;DSN=x", false},     // nothing to hide
                    MaskCase{"MyPWD=x;PWDX=y", "MyPWD=x;PWDX=y", false},
                    MaskCase{"DSN=x;PWD", "DSN=x;PWD", false},
                    MaskCase{"EncryptionKey=k;PWD=p", "EncryptionKey=#;PWD=#", true}));

struct EditCase
{
    const char *name;
    const char *real;
    const char *shown; // as the user left the edit ("#" the mask)
    // The "#" is turned into the mask here too, for the case where a mask has no password behind
    // it and stays in the text as typed.
    const char *meant;
};

class OdbcAdvancedEditing : public testing::TestWithParam<EditCase>
{
};

TEST_P(OdbcAdvancedEditing, keeps_a_masked_password_unless_its_pair_is_changed)
{
    EXPECT_EQ(OdbcAdvancedSecrets::Unmasked(WithMask(GetParam().shown), QString::fromUtf8(GetParam().real)),
              WithMask(GetParam().meant));
}

// A mask is matched by pair name first, ignoring case, so two swapped passwords each find their
// own value. A renamed pair has no match by name and takes the value from the same place: PWD=p as
// second pair gives Password=p.
INSTANTIATE_TEST_SUITE_P(
    Edits, OdbcAdvancedEditing,
    testing::Values(EditCase{"other_pair_changed", "DSN=pg;PWD={p;w};Port=1", "DSN=pg2;PWD=#;Port=2",
                             "DSN=pg2;PWD={p;w};Port=2"},
                    EditCase{"password_retyped", "DSN=pg;PWD=old", "DSN=pg;PWD=new", "DSN=pg;PWD=new"},
                    EditCase{"password_pair_removed", "DSN=pg;PWD=old", "DSN=pg", "DSN=pg"},
                    EditCase{"pair_moved_and_renamed_in_case", "PWD=p;DSN=pg", "DSN=pg;pwd=#", "DSN=pg;pwd=p"},
                    EditCase{"renamed_pair_keeps_its_place", "DSN=pg;PWD=p", "DSN=pg;Password=#", "DSN=pg;Password=p"},
                    EditCase{"two_passwords_by_name", "PWD=a;NewPassword=b", "NewPassword=#;PWD=#",
                             "NewPassword=b;PWD=a"},
                    EditCase{"mask_typed_with_nothing_behind_it", "DSN=pg", "DSN=pg;PWD=#", "DSN=pg;PWD=#"}),
    [](const auto &test) { return std::string(test.param.name); });

} // namespace
