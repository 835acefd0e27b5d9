/*
 * Checks how a later process hands its arguments to the one already running and wakes it up. In
 * each test a first guard listens on a local socket while a spy records its activation signal.
 * Requests are lines of text: "open" with one base64 argument, repeated as needed, then
 * "activate", which completes the request and raises the signal. Delivery depends on the event
 * loop, so the tests wait for the spy to fill before they compare the arguments received.
 */
#include "platform/SingleInstanceGuard.h"
#include "tests/support/EventuallyTrue.h"
#include "tests/support/TestEnvironment.h"

#include <QLocalSocket>
#include <QSignalSpy>
#include <QUuid>

#include <memory>

namespace {

// A listening guard, and later processes played by a second guard or by a raw socket.
class SingleInstanceHandOver : public IsolatedTest
{
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        // A random identity for each test keeps test processes that run side by side from reaching
        // each other's listener.
        m_identity = QStringLiteral("/opt/test-%1/program").arg(QUuid::createUuid().toString(QUuid::Id128));
        m_first = std::make_unique<SingleInstanceGuard>(m_identity);
        ASSERT_TRUE(m_first->listen());
        m_spy = std::make_unique<QSignalSpy>(m_first.get(), &SingleInstanceGuard::activationRequested);
    }

    // The arguments of the requests received so far, in order.
    [[nodiscard]] QList<QStringList> Received() const
    {
        QList<QStringList> all;
        for (const QList<QVariant> &signal : *m_spy)
            all.append(signal.at(0).toStringList());
        return all;
    }

    // Sends the bytes as one sender, in the chunks given, and hangs up (or waits for the listener
    // to drop the connection); then a well-formed request marks the point where the listener has
    // read it all.
    void SendRaw(const QList<QByteArray> &chunks, bool expectDropped)
    {
        QLocalSocket socket;
        socket.connectToServer(m_first->serverName());
        ASSERT_TRUE(socket.waitForConnected(2000));
        for (const QByteArray &chunk : chunks) {
            socket.write(chunk);
            // Flushing hands over each chunk at once instead of collecting them, so a line can
            // reach the listener in pieces.
            socket.flush();
        }
        if (expectDropped)
            EXPECT_TRUE(
                EventuallyTrue([&] { return socket.state() == QLocalSocket::UnconnectedState; }, 10000))
                << "the listener kept the connection";
        else
            socket.disconnectFromServer();
        const qsizetype before = m_spy->size();
        SingleInstanceGuard marker(m_identity);
        ASSERT_TRUE(marker.activateRunningInstance({QStringLiteral("marker")}));
        ASSERT_TRUE(EventuallyTrue([&] { return m_spy->size() > before; }, 10000));
        ASSERT_EQ(Received().last(), QStringList{"marker"});
    }

    QString m_identity;
    std::unique_ptr<SingleInstanceGuard> m_first;
    // Declared after the guard it watches and therefore destroyed before it.
    std::unique_ptr<QSignalSpy> m_spy;
};

TEST_F(SingleInstanceHandOver, arguments_arrive_intact_and_in_order_once_per_sender)
{
    // Line breaks, an empty argument and texts that look like requests would confuse a line-based
    // format; base64 keeps them from being read as lines of their own.
    const QStringList arguments{QStringLiteral("/home/u/My Data/a b.sqlite"),
                                QStringLiteral("/home/u/Ünïcødé/データ.db"),
                                QStringLiteral("/tmp/line\nbreak\r\n.db"),
                                QStringLiteral("/tmp/open activate"),
                                QString(),
                                QStringLiteral("activate")};
    SingleInstanceGuard second(m_identity);
    // claim() returns false because the identity is taken, and hands the arguments over in the
    // same call.
    ASSERT_FALSE(second.claim(arguments)) << "the first process runs";
    ASSERT_TRUE(EventuallyTrue([&] { return m_spy->size() == 1; }));

    SingleInstanceGuard third(m_identity);
    // Without arguments the running instance is still activated, and the signal carries an empty
    // list.
    ASSERT_TRUE(third.activateRunningInstance({}));
    ASSERT_TRUE(EventuallyTrue([&] { return m_spy->size() == 2; }));
    EXPECT_EQ(Received(), (QList<QStringList>{arguments, QStringList()}));
}

TEST_F(SingleInstanceHandOver, unknown_and_broken_lines_are_ignored)
{
    const QByteArray kept = "open " + QByteArray("kept").toBase64() + "\n";
    // The valid line arrives as "op" and the rest, and must be joined again. "OPEN" fails on its
    // case, and the second "activate" comes after the request was completed, so neither x nor y is
    // reported. The explicit length 4 keeps the zero byte, where a plain literal would end.
    SendRaw({"hello\n", "open !!not base64!!\n", QByteArray("\xff\xfe\x00\n", 4), "op", kept.mid(2),
             "OPEN eA==\n", "activate\n", "open eQ==\nactivate\n"},
            false);
    EXPECT_EQ(Received(), (QList<QStringList>{{"kept"}, {"marker"}}));
}

TEST_F(SingleInstanceHandOver, a_request_without_a_whole_activate_line_does_nothing)
{
    const QByteArray open = "open " + QByteArray("x").toBase64() + "\n";
    // The streams lack the activate line, its line break, or its last letter. Each round therefore
    // adds nothing but its marker.
    for (const QByteArray &stream : {open, open + "activate", open + "activat\n"})
        SendRaw({stream}, false);
    EXPECT_EQ(Received(), (QList<QStringList>(3, QStringList{"marker"})));
}

// A sender past the limits (1 MiB, or 1,000 arguments) is dropped before it activates anything.
TEST_F(SingleInstanceHandOver, an_oversized_request_is_dropped_without_a_signal)
{
    const QByteArray open = "open " + QByteArray("/a/file").toBase64() + "\n";
    // One argument too many, then one byte too many without a line break. The closing "activate"
    // would raise a signal if the listener were still reading.
    SendRaw({open.repeated(1001) + "activate\n"}, true);
    SendRaw({QByteArray(1024 * 1024 + 1, 'x'), "\nactivate\n"}, true);
    EXPECT_EQ(Received(), (QList<QStringList>(2, QStringList{"marker"})));

    SendRaw({open.repeated(1000) + "activate\n"}, false);
    ASSERT_EQ(Received().size(), 4);
    // Index 2 is the large request: the two dropped ones left a marker each at 0 and 1, and its
    // own marker follows at 3.
    EXPECT_EQ(Received().at(2).size(), 1000) << "the limit itself is allowed";
}

} // namespace
