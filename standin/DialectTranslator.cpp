/*
 * Splits SQL scripts into statements and turns each statement into a Command for the SQLite-backed
 * server. Administrative statements are recognised by their leading words and become structured
 * fields, while the rest is rewritten token by token into SQLite's syntax. Both paths start from
 * the same lexer output: a reader over the significant tokens drives the recognition, and the
 * rewriting goes back to the full token list so that blanks and comments survive. Input that a
 * recognised form does not allow ends in a StandinError.
 */
#include "standin/DialectTranslator.h"

#include "standin/StandinError.h"
#include "standin/TextUtilities.h"

#include <algorithm>

namespace standin {

namespace {

// The parentheses matter: SQLite accepts an expression after DEFAULT only inside them, and these
// texts also replace keywords in column defaults. 'now' is UTC in SQLite, so the local variants
// need the 'localtime' modifier and the UTC one omits it.
constexpr const char *localDate = "(date('now','localtime'))";
constexpr const char *localTime = "(strftime('%H:%M:%f','now','localtime'))";
constexpr const char *utcTimestamp = "(strftime('%Y-%m-%d %H:%M:%f','now'))";

// Reads the significant tokens (no blanks, no comments) of one statement.
class TokenReader
{
public:
    // Keeps pointers into the given vector, so the vector must outlive the reader and stay
    // unchanged. Copying a reader copies its position too, which gives cheap lookahead.
    explicit TokenReader(const std::vector<SqlToken> &tokens)
    {
        for (const SqlToken &token : tokens)
            if (!token.isBlank())
                m_tokens.push_back(&token);
    }

    [[nodiscard]] bool atEnd() const { return m_next >= m_tokens.size(); }
    [[nodiscard]] const SqlToken *peek(std::size_t ahead = 0) const
    {
        return m_next + ahead < m_tokens.size() ? m_tokens[m_next + ahead] : nullptr;
    }
    [[nodiscard]] bool peekWord(std::string_view word, std::size_t ahead = 0) const
    {
        const SqlToken *token = peek(ahead);
        return token && token->isWord(word);
    }
    bool acceptWord(std::string_view word)
    {
        if (!peekWord(word))
            return false;
        ++m_next;
        return true;
    }
    // Accepts a sequence of words, all or none.
    bool acceptWords(std::initializer_list<std::string_view> words)
    {
        std::size_t ahead = 0;
        for (std::string_view word : words)
            if (!peekWord(word, ahead++))
                return false;
        m_next += words.size();
        return true;
    }
    bool acceptPunct(std::string_view punct)
    {
        const SqlToken *token = peek();
        if (!token || !token->isPunct(punct))
            return false;
        ++m_next;
        return true;
    }
    void expectWord(std::string_view word)
    {
        if (!acceptWord(word))
            fail();
    }
    // A name, possibly qualified ("owner"."name"); the last part.
    std::string name()
    {
        std::string result = singleName();
        while (acceptPunct("."))
            result = singleName();
        return result;
    }
    // A name with its owner kept apart ("" when there is none).
    std::pair<std::string, std::string> qualifiedName()
    {
        std::string first = singleName();
        if (acceptPunct("."))
            return {first, singleName()};
        return {std::string(), first};
    }
    std::string singleName()
    {
        const SqlToken *token = peek();
        if (!token || !token->isName())
            fail();
        ++m_next;
        return token->value;
    }
    // A value written as a literal, a name or a number (passwords and option values).
    std::string word()
    {
        const SqlToken *token = peek();
        if (!token || (token->kind != SqlToken::Kind::String && !token->isName() &&
                       token->kind != SqlToken::Kind::Number))
            fail();
        ++m_next;
        return token->value;
    }
    std::string string()
    {
        const SqlToken *token = peek();
        if (!token || token->kind != SqlToken::Kind::String)
            fail();
        ++m_next;
        return token->value;
    }
    void expectEnd()
    {
        if (!atEnd())
            fail();
    }
    // Reports the token at the current position, so callers must call it before they step past the
    // offending one. Because it never returns, the callers can use the token pointer after their
    // null check.
    [[noreturn]] void fail() const
    {
        const SqlToken *token = peek();
        throw StandinError::syntax(token ? "'" + token->text + "'" : std::string("the end of the statement"));
    }

private:
    std::vector<const SqlToken *> m_tokens;
    std::size_t m_next = 0;
};

// In the SQL Server dialect a SET whose first word is listed here is accepted without effect, and
// the remaining words are not read. TRANSACTION is in the list, so SET TRANSACTION ISOLATION LEVEL
// passes this way.
bool isSqlServerSetting(std::string_view word)
{
    static const char *const settings[] = {"NOCOUNT",
                                           "ANSI_NULLS",
                                           "ANSI_PADDING",
                                           "ANSI_WARNINGS",
                                           "QUOTED_IDENTIFIER",
                                           "TEXTSIZE",
                                           "TRANSACTION",
                                           "DATEFORMAT",
                                           "LOCK_TIMEOUT",
                                           "ARITHABORT",
                                           "CONCAT_NULL_YIELDS_NULL",
                                           "XACT_ABORT",
                                           "IMPLICIT_TRANSACTIONS",
                                           "LANGUAGE",
                                           "DATEFIRST",
                                           "NUMERIC_ROUNDABORT",
                                           "ANSI_NULL_DFLT_ON",
                                           "CURSOR_CLOSE_ON_COMMIT"};
    return std::any_of(std::begin(settings), std::end(settings),
                       [word](const char *setting) { return iequals(word, setting); });
}

// Reads "u1, u2" (names).
std::vector<std::string> nameList(TokenReader &reader)
{
    std::vector<std::string> names{reader.singleName()};
    while (reader.acceptPunct(","))
        names.push_back(reader.singleName());
    return names;
}

// Tells three forms apart: CONNECT creates users or sets passwords, the listed authorities become
// GrantAuthority, and other grants are ignored without reading their remaining tokens.
Command grant(TokenReader &reader)
{
    Command command;
    if (reader.acceptWord("CONNECT")) {
        reader.expectWord("TO");
        command.kind = Command::Kind::GrantConnect;
        command.users = nameList(reader);
        // passwords stays parallel to users, with nullopt where none is given: "TO a, b IDENTIFIED
        // BY x" yields x for a and nullopt for b. A surplus password is a syntax error.
        command.passwords.assign(command.users.size(), std::nullopt);
        if (reader.acceptWords({"IDENTIFIED", "BY"})) {
            std::size_t index = 0;
            do {
                if (index >= command.users.size())
                    reader.fail();
                command.passwords[index++] = reader.word();
            } while (reader.acceptPunct(","));
        }
        reader.expectEnd();
        return command;
    }
    std::vector<std::string> authorities;
    for (;;) {
        // REMOTE DBA is two words and is stored as one authority, so it has its own test. A word
        // outside the set ends the loop unread, which leaves the list empty for a statement like
        // GRANT SELECT.
        if (reader.acceptWords({"REMOTE", "DBA"}))
            authorities.emplace_back("REMOTE DBA");
        else if (reader.peekWord("DBA") || reader.peekWord("RESOURCE") || reader.peekWord("SCHEDULE") ||
                 reader.peekWord("GROUP"))
            authorities.push_back(upper(reader.singleName()));
        else
            break;
        if (!reader.acceptPunct(","))
            break;
    }
    if (authorities.empty() || !reader.acceptWord("TO")) {
        // Object privileges and group memberships: the stand-in does not check privileges.
        command.kind = Command::Kind::Ignored;
        return command;
    }
    command.kind = Command::Kind::GrantAuthority;
    command.authorities = std::move(authorities);
    command.users = nameList(reader);
    reader.expectEnd();
    return command;
}

// Mirrors grant, but once an authority has been read a missing FROM is a syntax error instead of
// an ignored statement.
Command revoke(TokenReader &reader)
{
    Command command;
    std::vector<std::string> authorities;
    if (reader.acceptWord("CONNECT")) {
        command.kind = Command::Kind::RevokeConnect;
    } else {
        for (;;) {
            if (reader.acceptWords({"REMOTE", "DBA"}))
                authorities.emplace_back("REMOTE DBA");
            else if (reader.peekWord("DBA") || reader.peekWord("RESOURCE") || reader.peekWord("SCHEDULE") ||
                     reader.peekWord("GROUP"))
                authorities.push_back(upper(reader.singleName()));
            else
                break;
            if (!reader.acceptPunct(","))
                break;
        }
        if (authorities.empty()) {
            command.kind = Command::Kind::Ignored;
            return command;
        }
        command.kind = Command::Kind::RevokeAuthority;
        command.authorities = std::move(authorities);
    }
    reader.expectWord("FROM");
    command.users = nameList(reader);
    reader.expectEnd();
    return command;
}

Command backup(TokenReader &reader)
{
    Command command;
    command.kind = Command::Kind::Backup;
    reader.expectWord("DIRECTORY");
    command.value = reader.string();
    // The options may come in any order. Each pass consumes at least one token or fails, so the
    // loop ends. Only the log-only choice and the directory reach the command; the other options
    // are checked for form and dropped.
    while (!reader.atEnd()) {
        // Several options share the start TRANSACTION LOG. They can be tried one after another
        // because a partial match leaves the reader where it was.
        if (reader.acceptWords({"WAIT", "BEFORE", "START"}) || reader.acceptWords({"WAIT", "AFTER", "END"}) ||
            reader.acceptWords({"DBFILE", "ONLY"}) || reader.acceptWords({"TRANSACTION", "LOG", "TRUNCATE"}))
            continue;
        if (reader.acceptWords({"TRANSACTION", "LOG", "ONLY"})) {
            command.logOnly = true;
            continue;
        }
        if (reader.acceptWords({"TRANSACTION", "LOG", "RENAME"})) {
            reader.acceptWord("MATCH");
            continue;
        }
        if (reader.acceptWord("ATTENDED") || reader.acceptWord("HISTORY")) {
            if (!reader.acceptWord("ON") && !reader.acceptWord("OFF"))
                reader.fail();
            continue;
        }
        if (reader.acceptWords({"WITH", "COMMENT"})) {
            (void)reader.string();
            continue;
        }
        if (reader.acceptWords({"WITH", "CHECKPOINT", "LOG"})) {
            reader.acceptWord("NO");
            if (!reader.acceptWord("COPY") && !reader.acceptWord("RECOVER") && !reader.acceptWord("AUTO"))
                reader.fail();
            continue;
        }
        reader.fail();
    }
    return command;
}

// The index counts significant tokens, not entries of the full token list. Taking a transaction's
// BEGIN for a block would raise the depth with no END to lower it, and the following statements
// would be joined into one.
bool startsCompound(const std::vector<const SqlToken *> &words, std::size_t index)
{
    // BEGIN opens a block unless it starts a transaction ("BEGIN", "BEGIN TRANSACTION" ...).
    const SqlToken *next = index + 1 < words.size() ? words[index + 1] : nullptr;
    if (!next || next->isPunct(";"))
        return false;
    for (const char *word : {"TRANSACTION", "TRAN", "WORK", "DEFERRED", "IMMEDIATE", "EXCLUSIVE"})
        if (next->isWord(word))
            return false;
    return true;
}

} // namespace

DialectTranslator::DialectTranslator(Dialect dialect, const std::vector<std::string> &owners)
    : m_dialect(dialect)
{
    // Stored in lower case because translateSql looks names up in lower case, which makes owner
    // matching independent of case.
    for (const std::string &owner : owners)
        m_owners.insert(lower(owner));
}

// Cuts at semicolons outside blocks and CASE expressions. The pieces keep their comments and
// spacing but lose the separating semicolon.
std::vector<std::string> DialectTranslator::splitStatements(std::string_view sql, Dialect dialect)
{
    const std::vector<SqlToken> tokens = SqlLexer::tokenize(sql, dialect);
    std::vector<const SqlToken *> words;
    for (const SqlToken &token : tokens)
        if (!token.isBlank())
            words.push_back(&token);

    std::vector<std::string> statements;
    std::string current;
    int depth = 0;
    std::size_t wordIndex = 0;
    bool skipNext = false;
    for (const SqlToken &token : tokens) {
        if (token.isBlank()) {
            current += token.text;
            continue;
        }
        // Counted for each significant token, including those skipped below, so that words[index]
        // is this very token and words[index + 1] the one after it.
        const std::size_t index = wordIndex++;
        if (skipNext) {
            skipNext = false;
            current += token.text;
            continue;
        }
        if (token.isWord("BEGIN") && startsCompound(words, index)) {
            ++depth;
        } else if (token.isWord("CASE")) {
            // CASE ends with END just as a block does, so it must count too. In "BEGIN SELECT CASE
            // WHEN 1 THEN 2 END; END" the depth goes 1, 2, 1, 0, and the inner semicolon stays in
            // the statement; without this the first END would close the block.
            ++depth;
        } else if (token.isWord("END") && depth > 0) {
            const SqlToken *next = index + 1 < words.size() ? words[index + 1] : nullptr;
            if (next && (next->isWord("IF") || next->isWord("LOOP") || next->isWord("FOR") ||
                         next->isWord("WHILE") || next->isWord("REPEAT"))) {
                skipNext = true; // END IF closes an IF, which opened nothing here
            } else {
                --depth;
                // In END CASE the second word belongs to the END. It is passed over so that it
                // does not open another level.
                if (next && next->isWord("CASE"))
                    skipNext = true;
            }
        } else if (token.isPunct(";") && depth == 0) {
            // Drops the empty pieces that doubled semicolons produce. A piece holding only a
            // comment is kept, and translate returns a default Command for it.
            if (!trim(current).empty())
                statements.push_back(current);
            current.clear();
            continue;
        }
        current += token.text;
    }
    // The last statement needs no semicolon. A block that is never closed also ends up here,
    // together with all the text after it.
    if (!trim(current).empty())
        statements.push_back(current);
    return statements;
}

// Tries the recognised forms in turn and hands what is left to translateSql. The accept calls
// consume nothing when they fail, so each test begins at the first token again.
Command DialectTranslator::translate(std::string_view statement) const
{
    const std::vector<SqlToken> tokens = SqlLexer::tokenize(statement, m_dialect);
    TokenReader reader(tokens);
    Command command;
    if (reader.atEnd())
        return command;

    if (reader.acceptWord("COMMIT")) {
        command.kind = Command::Kind::Commit;
        return command;
    }
    if (reader.peekWord("ROLLBACK")) {
        // The optional word after ROLLBACK has to be passed before TO can be seen. The copy does
        // this without moving the real reader.
        TokenReader probe = reader;
        probe.acceptWord("ROLLBACK");
        if (!probe.acceptWord("WORK") && !probe.acceptWord("TRAN"))
            probe.acceptWord("TRANSACTION");
        if (probe.peekWord("TO")) // to a savepoint: SQLite's own statement
            return translateSql(tokens);
        command.kind = Command::Kind::Rollback;
        return command;
    }
    if (reader.acceptWord("SET")) {
        command.temporary = reader.acceptWord("TEMPORARY");
        // TEMPORARY and EXISTING exclude each other; EXISTING is accepted but leaves no trace in
        // the command.
        if (!command.temporary)
            reader.acceptWord("EXISTING");
        if (reader.acceptWord("OPTION")) {
            command.kind = Command::Kind::SetOption;
            auto [owner, name] = reader.qualifiedName();
            command.owner = owner;
            command.name = name;
            if (!reader.acceptPunct("="))
                reader.fail();
            // The value's tokens are joined by single spaces, so "= a b" gives "a b". Nothing
            // after the equals sign gives an empty value, which DatabaseMetadata::setOption takes
            // as removal. Punctuation in the value is a syntax error.
            std::string value;
            while (!reader.atEnd()) {
                if (!value.empty())
                    value += ' ';
                value += reader.peek()->value;
                (void)reader.word();
            }
            command.value = value;
            return command;
        }
        if (m_dialect == Dialect::SqlServer && reader.peek() && isSqlServerSetting(reader.peek()->text)) {
            command.kind = Command::Kind::Ignored;
            return command;
        }
        throw StandinError("0A000", -134,
                           "Feature 'SET " + (reader.peek() ? reader.peek()->text : std::string()) +
                               "' not implemented by the stand-in server");
    }
    if (reader.acceptWords({"CREATE", "DATABASE"})) {
        command.kind = Command::Kind::CreateDatabase;
        command.schemaChange = true;
        // SQL Server names the new database with an identifier and nothing may follow; the other
        // dialect takes a string literal and allows options after it.
        if (m_dialect == Dialect::SqlServer) {
            command.value = reader.singleName();
            reader.expectEnd();
            return command;
        }
        command.value = reader.string();
        // Page size, collation, encryption and the like have no meaning for the stand-in's files.
        while (!reader.atEnd()) {
            // Only the DBA user and password are kept. Other options are skipped one token at a
            // time, which works for words, strings and numbers but makes punctuation a syntax
            // error.
            if (reader.acceptWords({"DBA", "USER"}))
                command.dbaUser = reader.word();
            else if (reader.acceptWords({"DBA", "PASSWORD"}))
                command.dbaPassword = reader.word();
            else
                (void)reader.word();
        }
        return command;
    }
    if (reader.acceptWords({"CREATE", "EVENT"})) {
        command.kind = Command::Kind::CreateEvent;
        command.schemaChange = true;
        command.name = reader.name();
        // The event's schedule and body are not parsed here; the whole statement is handed on as
        // the event's source.
        command.value = trim(statement);
        return command;
    }
    if (reader.acceptWords({"DROP", "EVENT"})) {
        command.kind = Command::Kind::DropEvent;
        command.schemaChange = true;
        command.ifExists = reader.acceptWords({"IF", "EXISTS"});
        command.name = reader.name();
        reader.expectEnd();
        return command;
    }
    if (reader.acceptWords({"BACKUP", "DATABASE"}))
        return backup(reader);
    if (reader.acceptWord("CALL") || reader.acceptWord("EXEC") || reader.acceptWord("EXECUTE")) {
        command.kind = Command::Kind::Call;
        command.name = reader.name();
        // Both "CALL p" and "CALL p()" are accepted. Anything but a closing parenthesis after the
        // opening one counts as an argument and is refused.
        if (reader.acceptPunct("(") && !reader.acceptPunct(")"))
            throw StandinError("42000", -131, "The procedure " + command.name + " takes no arguments here");
        reader.expectEnd();
        return command;
    }
    if (reader.acceptWord("GRANT")) {
        command = grant(reader);
        // Set after the call because the assignment above replaces the whole command, including a
        // flag set earlier.
        command.schemaChange = command.kind != Command::Kind::Ignored;
        return command;
    }
    if (reader.acceptWord("REVOKE")) {
        command = revoke(reader);
        command.schemaChange = command.kind != Command::Kind::Ignored;
        return command;
    }
    // Shares GRANT CONNECT's command, so CREATE and ALTER are not told apart. Without IDENTIFIED
    // BY the password is nullopt, which leaves the user unable to connect.
    if (reader.acceptWords({"CREATE", "USER"}) || reader.acceptWords({"ALTER", "USER"})) {
        command.kind = Command::Kind::GrantConnect;
        command.schemaChange = true;
        command.users.push_back(reader.singleName());
        command.passwords.emplace_back(std::nullopt);
        if (reader.acceptWords({"IDENTIFIED", "BY"}))
            command.passwords[0] = reader.word();
        reader.expectEnd();
        return command;
    }
    if (reader.acceptWords({"DROP", "USER"})) {
        command.kind = Command::Kind::RevokeConnect;
        command.schemaChange = true;
        command.users.push_back(reader.singleName());
        reader.expectEnd();
        return command;
    }
    if (reader.acceptWord("CHECKPOINT")) {
        command.kind = Command::Kind::Ignored;
        return command;
    }
    if (reader.acceptWords({"DROP", "TRIGGER"})) {
        // SQLite names a trigger without its table: DROP TRIGGER "table"."trigger" drops "trigger".
        command.kind = Command::Kind::Sql;
        command.schemaChange = true;
        const bool ifExists = reader.acceptWords({"IF", "EXISTS"});
        command.name = reader.name();
        reader.expectEnd();
        command.sql = std::string("DROP TRIGGER ") + (ifExists ? "IF EXISTS " : "") + quoteName(command.name);
        return command;
    }
    if (reader.acceptWords({"TRUNCATE", "TABLE"})) {
        command.kind = Command::Kind::Sql;
        command.schemaChange = m_dialect == Dialect::SqlAnywhere;
        // SQLite has no TRUNCATE statement, so all rows are deleted instead. name() keeps only the
        // last part, which drops an owner prefix.
        command.sql = "DELETE FROM " + quoteName(reader.name());
        reader.expectEnd();
        return command;
    }
    return translateSql(tokens);
}

// Rewrites in one pass over the significant tokens. A token is either copied, replaced, or
// consumed with its neighbours as one span; each way must leave k and copiedUpTo in step, or text
// would be lost or written twice.
Command DialectTranslator::translateSql(const std::vector<SqlToken> &tokens) const
{
    Command command;
    command.kind = Command::Kind::Sql;

    // Holds positions in tokens rather than pointers, because the blanks between two significant
    // tokens must be found again when copying.
    std::vector<std::size_t> significant;
    for (std::size_t i = 0; i < tokens.size(); ++i)
        if (!tokens[i].isBlank())
            significant.push_back(i);
    auto word = [&](std::size_t k) -> const SqlToken * {
        return k < significant.size() ? &tokens[significant[k]] : nullptr;
    };
    auto isWordAt = [&](std::size_t k, std::string_view text) {
        const SqlToken *token = word(k);
        return token && token->isWord(text);
    };

    const SqlToken *first = word(0);
    command.schemaChange = m_dialect == Dialect::SqlAnywhere && first &&
                           (first->isWord("CREATE") || first->isWord("ALTER") || first->isWord("DROP") ||
                            first->isWord("COMMENT"));
    // SQLite allows one primary key per table, so an autoincrement column gets the clause only if
    // the statement has none. "id INTEGER DEFAULT AUTOINCREMENT" becomes "id INTEGER PRIMARY KEY",
    // which SQLite numbers by itself; with a separate PRIMARY KEY (id) the default is just
    // removed.
    bool hasPrimaryKey = false;
    for (std::size_t k = 0; k + 1 < significant.size(); ++k)
        if (isWordAt(k, "PRIMARY") && isWordAt(k + 1, "KEY"))
            hasPrimaryKey = true;
    const std::string keyClause = hasPrimaryKey ? "" : "PRIMARY KEY";

    std::string out;
    // Walks the significant tokens; blanks between them are copied as they are, except those inside
    // a rewritten span.
    std::size_t copiedUpTo = 0; // index into tokens of the next token not yet handled
    auto emitBlanksBefore = [&](std::size_t tokenIndex) {
        for (; copiedUpTo < tokenIndex; ++copiedUpTo)
            out += tokens[copiedUpTo].text;
    };
    // Marks the significant tokens before k as handled; the blanks after the last of them are kept.
    auto skipTo = [&](std::size_t k) {
        // k may lie beyond the end after a span that ran to the last token; then everything counts
        // as handled.
        copiedUpTo = k == 0 ? 0 : (k - 1 < significant.size() ? significant[k - 1] + 1 : tokens.size());
    };

    for (std::size_t k = 0; k < significant.size();) {
        const SqlToken &token = tokens[significant[k]];
        emitBlanksBefore(significant[k]);
        const SqlToken *next = word(k + 1);
        const SqlToken *previous = k > 0 ? word(k - 1) : nullptr;

        // owner.object: the known owner goes.
        if (token.isName() && next && next->isPunct(".") && word(k + 2) && word(k + 2)->isName() &&
            !(previous && previous->isPunct(".")) && m_owners.count(lower(token.value)) > 0) {
            k += 2;
            skipTo(k);
            continue;
        }
        switch (token.kind) {
        // Strings and quoted names are written anew from their values, so the output has one
        // quoting style whatever the input used.
        case SqlToken::Kind::String:
            out += quoteLiteral(token.value);
            break;
        case SqlToken::Kind::QuotedName:
            out += quoteName(token.value);
            break;
        case SqlToken::Kind::Variable:
            if (token.text.rfind("@@", 0) == 0) {
                // "@@ROWCOUNT" becomes standin_global('rowcount'). SQLite has no such function
                // built in, so the connection must have it registered before this SQL runs.
                out += "standin_global(" + quoteLiteral(lower(token.text.substr(2))) + ")";
                break;
            }
            throw StandinError("0A000", -134,
                               "Variable " + token.text + " is not supported by the stand-in server");
        case SqlToken::Kind::Word: {
            // Handles the spelling in two words. Other pairs, such as CURRENT ROW in a window
            // frame, find no replacement and are copied word by word.
            if (token.isWord("CURRENT") && next && next->kind == SqlToken::Kind::Word) {
                const char *replacement = nullptr;
                if (next->isWord("TIMESTAMP"))
                    replacement = localTimestamp;
                else if (next->isWord("DATE"))
                    replacement = localDate;
                else if (next->isWord("TIME"))
                    replacement = localTime;
                else if (next->isWord("USER"))
                    replacement = "current_user()";
                if (replacement) {
                    out += replacement;
                    k += 2;
                    skipTo(k);
                    continue;
                }
            }
            // A name that is already followed by a parenthesis stays as it is; otherwise
            // CURRENT_USER() would turn into current_user()().
            const bool called = next && next->isPunct("(");
            if (!called && token.isWord("CURRENT_TIMESTAMP")) {
                out += localTimestamp;
                break;
            }
            // SQLite knows this keyword itself but answers in UTC; the replacement gives the local
            // date.
            if (!called && token.isWord("CURRENT_DATE")) {
                out += localDate;
                break;
            }
            if (!called && token.isWord("CURRENT_TIME")) {
                out += localTime;
                break;
            }
            if (!called && token.isWord("CURRENT_USER")) {
                out += "current_user()";
                break;
            }
            if (token.isWord("DEFAULT") && next) {
                if (next->isWord("AUTOINCREMENT") ||
                    (next->isWord("GLOBAL") && isWordAt(k + 2, "AUTOINCREMENT"))) {
                    k += next->isWord("GLOBAL") ? 3 : 2;
                    // GLOBAL AUTOINCREMENT (partition size) carries its size in parentheses.
                    if (word(k) && word(k)->isPunct("(") && word(k + 2) && word(k + 2)->isPunct(")"))
                        k += 3;
                    out += keyClause;
                    skipTo(k);
                    continue;
                }
                // Only the bare forms are matched here. In DEFAULT CURRENT TIMESTAMP the word
                // DEFAULT is copied and the rule for CURRENT replaces the rest.
                if (next->isWord("TIMESTAMP") || (next->isWord("UTC") && isWordAt(k + 2, "TIMESTAMP"))) {
                    out += std::string("DEFAULT ") + (next->isWord("UTC") ? utcTimestamp : localTimestamp);
                    k += next->isWord("UTC") ? 3 : 2;
                    skipTo(k);
                    continue;
                }
            }
            if (token.isWord("IDENTITY")) {
                ++k;
                // Seed and step are dropped: "id INTEGER IDENTITY(1,1)" becomes "id INTEGER
                // PRIMARY KEY". The last increment steps over the closing parenthesis.
                if (word(k) && word(k)->isPunct("(")) {
                    while (word(k) && !word(k)->isPunct(")"))
                        ++k;
                    ++k;
                }
                out += keyClause;
                skipTo(k);
                continue;
            }
            // The date part is a bare word that SQLite would take for a column, so DATEDIFF(Day,
            // a, b) becomes DATEDIFF('day', a, b). A part given as a string is not a word token
            // and passes unchanged.
            if ((token.isWord("DATEDIFF") || token.isWord("DATEADD") || token.isWord("DATEPART") ||
                 token.isWord("DATENAME")) &&
                called && word(k + 2) && word(k + 2)->kind == SqlToken::Kind::Word) {
                out += token.text;
                // Moved past each token by hand so that only the blanks and comments between the
                // name, the parenthesis and the date part are copied. The remaining arguments go
                // through the main loop, where their own names and functions are translated.
                copiedUpTo = significant[k] + 1;
                emitBlanksBefore(significant[k + 1]);
                out += "(";
                copiedUpTo = significant[k + 1] + 1;
                emitBlanksBefore(significant[k + 2]);
                out += quoteLiteral(lower(word(k + 2)->text));
                k += 3;
                skipTo(k);
                continue;
            }
            out += token.text;
            break;
        }
        default:
            out += token.text;
            break;
        }
        ++k;
        skipTo(k);
    }
    // Picks up blanks and comments after the last significant token.
    emitBlanksBefore(tokens.size());
    command.sql = trim(out);
    return command;
}

} // namespace standin
