/*
 * Checks how held modifier keys are decided from several witnesses, and what the desktop notice
 * says is hidden from the user. The modifier cases build a FrontModifiers from a display witness,
 * an ordered list of witnesses for every window, a flag for an X11 window in front and a flag for
 * a Wayland desktop, then compare its answers. The witnesses are fakes that count their queries,
 * so a case can also prove that one was left alone. The notice cases pass a DesktopKnowledge to
 * desktopNotice and look for phrases in the text.
 */
#include "platform/linux/focus/DesktopNotice.h"
#include "platform/linux/focus/FrontModifiers.h"

#include <QTest>

namespace {

// A witness whose two answers are fixed at construction. Only held() raises the count, so asking
// whether it can tell does not register as a query.
class FixedModifiers : public HeldModifiers {
public:
    FixedModifiers(bool heldNow, bool tellsNow)
        : isHeld(heldNow)
        , canTell(tellsNow)
    {
    }
    bool held() override
    {
        ++asked;
        return isHeld;
    }
    bool tells() const override { return canTell; }

    int asked = 0;

private:
    const bool isHeld;
    const bool canTell;
};

enum class Witness { holds, doesNotHold, cannotTell, absent };

std::shared_ptr<FixedModifiers> make(Witness witness)
{
    switch (witness) {
    case Witness::holds:
        return std::make_shared<FixedModifiers>(true, true);
    case Witness::doesNotHold:
        return std::make_shared<FixedModifiers>(false, true);
    case Witness::cannotTell:
        // A service that cannot answer reads "held"; it must not be asked.
        return std::make_shared<FixedModifiers>(true, false);
    case Witness::absent:
        break;
    }
    // An absent witness is a null pointer. The table-driven case leaves a null service out of the
    // list, so FrontModifiers gets an empty list instead of a null entry.
    return nullptr;
}

} // namespace

// QTest stores table columns as metatypes, so the types need declaring before addColumn and QFETCH
// use them, and at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Witness)
Q_DECLARE_METATYPE(DesktopKnowledge)

class WaylandWitnessesTest : public QObject {
    Q_OBJECT

private slots:
    void modifiersFromTheBestWitness_data();
    void modifiersFromTheBestWitness();
    void firstWitnessOfEveryWindowThatTellsDecides();
    void noticeSaysWhatIsHidden_data();
    void noticeSaysWhatIsHidden();
};

void WaylandWitnessesTest::modifiersFromTheBestWitness_data()
{
    QTest::addColumn<bool>("wayland");
    QTest::addColumn<bool>("frontIsX11");
    QTest::addColumn<Witness>("display");
    QTest::addColumn<Witness>("service");
    QTest::addColumn<bool>("held");
    QTest::addColumn<bool>("tellsEverywhere");

    using enum Witness;
    QTest::newRow("X11 desktop: the display alone") << false << true << holds << doesNotHold << true << true;
    // The service would say "held", so the expected false shows that its answer does not count on
    // an X11 desktop.
    QTest::newRow("X11 desktop: no service asked") << false << true << doesNotHold << holds << false << true;
    // The display says "held" here, yet both results are false: with a native window in front its
    // answer is worth nothing, and no other witness exists.
    QTest::newRow("native window in front: XWayland's stale state ignored")
        << true << false << holds << absent << false << false;
    QTest::newRow("native window in front: the service tells") << true << false << doesNotHold << holds << true << true;
    QTest::newRow("X11 window in front: XWayland tells") << true << true << holds << doesNotHold << true << true;
    // With an X11 window in front both witnesses count, and one "held" is enough even when the
    // display says otherwise.
    QTest::newRow("X11 window in front: the service tells too") << true << true << doesNotHold << holds << true << true;
    QTest::newRow("a service that cannot answer is not asked")
        << true << false << doesNotHold << cannotTell << false << false;
    // Nothing held but tells() true is a definite no, unlike the rows where both are false because
    // no witness could answer.
    QTest::newRow("nothing held anywhere") << true << true << doesNotHold << doesNotHold << false << true;
}

// The compositor's own word before the service: the first witness that can
// tell decides, and the service's round trip is not made.
void WaylandWitnessesTest::firstWitnessOfEveryWindowThatTellsDecides()
{
    // The flag says whether an X11 window is in front, so false puts a native one there and leaves
    // the decision to the listed witnesses.
    const auto nativeInFront = std::make_shared<std::atomic<bool>>(false);
    const auto display = std::make_shared<FixedModifiers>(false, true);
    const auto compositorCannotTell = std::make_shared<FixedModifiers>(true, false);
    const auto compositorHoldsNothing = std::make_shared<FixedModifiers>(false, true);
    const auto serviceHolds = std::make_shared<FixedModifiers>(true, true);

    // List order is precedence. Both listed witnesses would read "held", so the result alone
    // cannot show which one decided; the zero count proves the first was passed over.
    FrontModifiers kwin5(display, {compositorCannotTell, serviceHolds}, nativeInFront, true);
    QVERIFY(kwin5.held());
    QCOMPARE(compositorCannotTell->asked, 0);
    QVERIFY(kwin5.tells());

    FrontModifiers kwin6(display, {compositorHoldsNothing, serviceHolds}, nativeInFront, true);
    // The same service object already served the first FrontModifiers, so its count is compared
    // with the value just before this query, not with zero.
    const int serviceAsked = serviceHolds->asked;
    QVERIFY(!kwin6.held());
    QCOMPARE(serviceHolds->asked, serviceAsked);
}

void WaylandWitnessesTest::modifiersFromTheBestWitness()
{
    QFETCH(bool, wayland);
    QFETCH(bool, frontIsX11);
    QFETCH(Witness, display);
    QFETCH(Witness, service);
    QFETCH(bool, held);
    QFETCH(bool, tellsEverywhere);
    // Kept in a variable because its query count is read after FrontModifiers has used it.
    const auto fromService = make(service);
    std::vector<std::shared_ptr<HeldModifiers>> everyWindow;
    if (fromService)
        everyWindow.push_back(fromService);
    FrontModifiers modifiers(make(display), everyWindow, std::make_shared<std::atomic<bool>>(frontIsX11), wayland);
    QCOMPARE(modifiers.held(), held);
    QCOMPARE(modifiers.tells(), tellsEverywhere);
    if (service == Witness::cannotTell)
        QCOMPARE(fromService->asked, 0);
}

void WaylandWitnessesTest::noticeSaysWhatIsHidden_data()
{
    QTest::addColumn<DesktopKnowledge>("knowledge");
    QTest::addColumn<QStringList>("mentions");

    const QString pointer = "which window is under the pointer";
    const QString modifiers = "Shift, Control, Alt or Super";
    QTest::newRow("X11 desktop: nothing") << DesktopKnowledge{} << QStringList{};
    QTest::newRow("Wayland, focus from XWayland only: its notice alone")
        << DesktopKnowledge{.frontNotice = "Brisko sees only X11 windows", .wayland = true} << QStringList{"only X11"};
    QTest::newRow("GNOME-like: pointer told, modifier service there")
        << DesktopKnowledge{.wayland = true, .compositorLive = true, .compositorTellsPointer = true,
                            .modifiersOverEveryWindow = true}
        << QStringList{};
    QTest::newRow("sway-like: no pointer, no service")
        << DesktopKnowledge{.wayland = true, .compositorLive = true} << QStringList{pointer, modifiers};
    QTest::newRow("pointer told, no service")
        << DesktopKnowledge{.wayland = true, .compositorLive = true, .compositorTellsPointer = true}
        << QStringList{modifiers};
}

void WaylandWitnessesTest::noticeSaysWhatIsHidden()
{
    QFETCH(DesktopKnowledge, knowledge);
    QFETCH(QStringList, mentions);
    const QString notice = QString::fromStdString(desktopNotice(knowledge));
    // Holds in both directions: a row without phrases demands an empty notice, and a row with
    // phrases demands some text.
    QCOMPARE(notice.isEmpty(), mentions.isEmpty());
    for (const QString& mention : mentions)
        QVERIFY2(notice.contains(mention), qPrintable(notice));
    // The loop above only finds phrases that must be there. This rejects a pointer remark that was
    // not expected, as in the row where the pointer is told but no service exists.
    if (!mentions.contains("which window is under the pointer"))
        QVERIFY(!notice.contains("under the pointer"));
}

QTEST_GUILESS_MAIN(WaylandWitnessesTest)
#include "WaylandWitnessesTest.moc"
