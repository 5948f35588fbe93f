/*
 * Runs KWinKeystateModifiers against a fake compositor and checks its two answers: tells(),
 * whether the key states are known, and held(), whether a modifier counts as held. Each test
 * starts the fake on a socket in a fresh runtime folder and connects the witness by the same
 * socket name. States set on the fake reach the witness over that socket, so changes are awaited
 * with the QTRY macros rather than read straight after set(). The compositor has to listen before
 * the witness is made.
 */
#include "FakeKeystateCompositor.h"

#include "platform/linux/compositor/KWinKeystateModifiers.h"

#include <QTemporaryDir>
#include <QTest>

#include <cstdint>
#include <memory>
#include <utility>

namespace {

// The protocol's numbers, as KWin sends them.
enum Key : std::uint32_t { CapsLock = 0, NumLock = 1, ScrollLock = 2, Alt = 3, Control = 4, Shift = 5, Meta = 6, AltGr = 7 };
enum State : std::uint32_t { Unlocked = 0, Latched = 1, Locked = 2, Pressed = 3 };
using KeyStates = QList<std::pair<Key, State>>;

// Wayland looks a bare socket name up under XDG_RUNTIME_DIR, which init() points at a new folder,
// so parallel runs do not meet.
const std::string socketName = "brisko-keystate-test";
// Room for four retries. The bare count is used as milliseconds, so retryInterval has to stay in
// that unit.
const int reconnectPatience = static_cast<int>(4 * KWinKeystateModifiers::retryInterval.count());

} // namespace

// The alias is needed here: the macro takes one argument, and the comma inside the pair would
// split it in two.
Q_DECLARE_METATYPE(KeyStates)

class KWinKeystateModifiersTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void heldAsFirstTold_data();
    void heldAsFirstTold();
    void followsChanges();
    void olderKWinNeverTells_data();
    void olderKWinNeverTells();
    void compositorGoneAndBack();

private:
    void startCompositor(std::uint32_t version);
    // Connects the witness and waits until KWin's first states are in.
    void connectWitness();

    std::unique_ptr<QTemporaryDir> runtimeFolder;
    std::unique_ptr<FakeKeystateCompositor> compositor;
    std::unique_ptr<KWinKeystateModifiers> witness;
};

void KWinKeystateModifiersTest::init()
{
    runtimeFolder = std::make_unique<QTemporaryDir>();
    QVERIFY(runtimeFolder->isValid());
    qputenv("XDG_RUNTIME_DIR", runtimeFolder->path().toUtf8());
}

void KWinKeystateModifiersTest::cleanup()
{
    // Client before server, so the witness sees no lost connection during teardown; the folder
    // goes last because the socket lies in it.
    witness.reset();
    compositor.reset();
    runtimeFolder.reset();
}

void KWinKeystateModifiersTest::startCompositor(std::uint32_t version)
{
    compositor = std::make_unique<FakeKeystateCompositor>(socketName, version);
    QVERIFY(compositor->isListening());
}

void KWinKeystateModifiersTest::connectWitness()
{
    witness = std::make_unique<KWinKeystateModifiers>(socketName);
    // Pins that construction alone settles nothing: the states arrive once the event loop runs.
    QVERIFY(!witness->tells());
    QTRY_VERIFY(witness->tells());
}

void KWinKeystateModifiersTest::heldAsFirstTold_data()
{
    QTest::addColumn<KeyStates>("states");
    QTest::addColumn<bool>("held");

    // Nothing is set, yet the witness must still come to tell, with false as its answer.
    QTest::newRow("nothing held") << KeyStates{} << false;
    QTest::newRow("Shift pressed") << KeyStates{{Shift, Pressed}} << true;
    QTest::newRow("Control pressed") << KeyStates{{Control, Pressed}} << true;
    QTest::newRow("Alt pressed") << KeyStates{{Alt, Pressed}} << true;
    QTest::newRow("Meta pressed") << KeyStates{{Meta, Pressed}} << true;
    // Sticky keys: the next key or scroll comes with the modifier.
    QTest::newRow("Shift latched") << KeyStates{{Shift, Latched}} << true;
    QTest::newRow("Control latched") << KeyStates{{Control, Latched}} << true;
    QTest::newRow("Caps Lock on") << KeyStates{{CapsLock, Locked}} << false;
    QTest::newRow("Num Lock on") << KeyStates{{NumLock, Locked}} << false;
    QTest::newRow("Scroll Lock on") << KeyStates{{ScrollLock, Locked}} << false;
    // The state decides as well as the key: Shift counts when pressed or latched, but not when
    // locked.
    QTest::newRow("Shift locked") << KeyStates{{Shift, Locked}} << false;
    QTest::newRow("AltGr pressed") << KeyStates{{AltGr, Pressed}} << false;
    QTest::newRow("locks on and Alt pressed") << KeyStates{{CapsLock, Locked}, {NumLock, Locked}, {Alt, Pressed}}
                                              << true;
}

// What KWin tells in answer to the first fetch is known once the witness tells.
void KWinKeystateModifiersTest::heldAsFirstTold()
{
    QFETCH(KeyStates, states);
    QFETCH(bool, held);
    startCompositor(5);
    for (const auto& [key, state] : states)
        compositor->set(key, state);
    connectWitness();
    QCOMPARE(witness->held(), held);
}

// Each step flips the answer, so that waiting for it shows the step arrived.
void KWinKeystateModifiersTest::followsChanges()
{
    startCompositor(5);
    connectWitness();
    QVERIFY(!witness->held());
    compositor->set(Alt, Pressed);
    QTRY_VERIFY(witness->held());
    // Would not flip the answer by itself, so it shares a step with Alt's release. Caps Lock then
    // stays on to the end, and each later false shows that it does not count.
    compositor->set(CapsLock, Locked);
    compositor->set(Alt, Unlocked);
    QTRY_VERIFY(!witness->held());
    compositor->set(Shift, Latched);
    QTRY_VERIFY(witness->held());
    compositor->set(Shift, Locked);
    compositor->set(AltGr, Pressed);
    QTRY_VERIFY(!witness->held());
    // The holds overlap: Control goes down before Meta comes up, so at the end the answer rests on
    // Control alone.
    compositor->set(Meta, Pressed);
    compositor->set(Control, Pressed);
    compositor->set(Meta, Unlocked);
    QTRY_VERIFY(witness->held());
    compositor->set(Control, Unlocked);
    QTRY_VERIFY(!witness->held());
    QVERIFY(witness->tells());
}

void KWinKeystateModifiersTest::olderKWinNeverTells_data()
{
    QTest::addColumn<std::uint32_t>("version");

    QTest::newRow("no keystate") << std::uint32_t{0};
    // KWin 5.27: the locks alone.
    QTest::newRow("version 1") << std::uint32_t{1};
    // The newest version that must not tell; the tests that expect an answer use 5.
    QTest::newRow("version 4") << std::uint32_t{4};
}

// The witness lets the connection go once it knows KWin cannot tell.
void KWinKeystateModifiersTest::olderKWinNeverTells()
{
    QFETCH(std::uint32_t, version);
    startCompositor(version);
    // Really pressed, so that held() being false below cannot come from an idle keyboard.
    compositor->set(Shift, Pressed);
    witness = std::make_unique<KWinKeystateModifiers>(socketName);
    QTRY_COMPARE(compositor->clientsGone(), 1);
    QVERIFY(!witness->tells());
    QVERIFY(!witness->held());
    QCOMPARE(compositor->clientsCome(), 1);
}

// A modifier held when KWin went away is not taken for held ever after.
void KWinKeystateModifiersTest::compositorGoneAndBack()
{
    startCompositor(5);
    connectWitness();
    compositor->set(Shift, Pressed);
    QTRY_VERIFY(witness->held());
    compositor.reset();
    QTRY_VERIFY(!witness->tells());
    QVERIFY(!witness->held());
    startCompositor(5);
    // The new compositor knows nothing of the earlier Shift. Control is set before the wait, so
    // held() can be checked as soon as tells() turns true.
    compositor->set(Control, Pressed);
    QTRY_VERIFY_WITH_TIMEOUT(witness->tells(), reconnectPatience);
    QVERIFY(witness->held());
}

QTEST_GUILESS_MAIN(KWinKeystateModifiersTest)
#include "KWinKeystateModifiersTest.moc"
