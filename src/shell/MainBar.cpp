#include "shell/MainBar.h"

#include "base/Twips.h"
#include "cipher/InputWindow.h"
#include "cipher/OutputWindow.h"
#include "cipher/Pane.h"
#include "cipher/Panes.h"
#include "key/KeyWindow.h"
#include "shell/Geometry.h"
#include "shell/QtSeams.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <QRadioButton>

MainBar::MainBar(Random &random, Messages &messages, FileDialogs &dialogs)
    : m_exit([] { QCoreApplication::exit(0); }), m_windows(*this, random, messages, dialogs)
{
    setObjectName(QStringLiteral("main"));
    setWindowTitle(programTitle());
    auto *client = new QWidget(this);
    // Black below the menu; the menu keeps the desktop's colours.
    Windows::paintBlack(client);
    setCentralWidget(client);
    // Both options lie below the visible part of the bar: they hold state, not input.
    m_input = new QRadioButton(QStringLiteral("input"), client);
    m_input->setObjectName(QStringLiteral("input"));
    m_input->setGeometry(Twips::toPixels(600), Twips::toPixels(240), Twips::toPixels(855),
                         Twips::toPixels(195));
    m_outputj = new QRadioButton(QStringLiteral("output"), client);
    m_outputj->setObjectName(QStringLiteral("outputj"));
    m_outputj->setGeometry(Twips::toPixels(1560), Twips::toPixels(240), Twips::toPixels(855),
                           Twips::toPixels(195));

    m_timer1.setObjectName(QStringLiteral("Timer1"));
    m_timer1.setInterval(200);
    m_timer1.setSingleShot(true);

    buildMenu();
    setFixedSize(Twips::toPixels(4710), Twips::toPixels(705));
    startUp();
}

MainBar::~MainBar() = default;

QAction *MainBar::action(const QString &name) const
{
    return m_actions.value(name);
}

QAction *MainBar::addItem(QMenu *menu, const QString &name, const QString &caption)
{
    auto *item = menu->addAction(caption);
    item->setObjectName(name);
    m_actions.insert(name, item);
    return item;
}

void MainBar::buildMenu()
{
    QMenuBar *bar = menuBar();
    auto addMenu = [this](auto *parent, const QString &name, const QString &caption) {
        QMenu *menu = parent->addMenu(caption);
        menu->setObjectName(name);
        menu->menuAction()->setObjectName(name);
        m_actions.insert(name, menu->menuAction());
        return menu;
    };
    auto checkable = [](QAction *item, bool checked) {
        item->setCheckable(true);
        item->setChecked(checked);
        return item;
    };

    QMenu *file = addMenu(bar, QStringLiteral("File"), QStringLiteral("File"));
    addItem(file, QStringLiteral("New"), QStringLiteral("New"));
    addItem(file, QStringLiteral("Save"), QStringLiteral("Save"));
    addItem(file, QStringLiteral("Load"), QStringLiteral("Load"));
    connect(addItem(file, QStringLiteral("Exit"), QStringLiteral("Exit")), &QAction::triggered,
            this, &MainBar::endProgram);

    QMenu *edit = addMenu(bar, QStringLiteral("Edit"), QStringLiteral("Edit"));
    // Checked at design; start-up unticks it.
    checkable(addItem(edit, QStringLiteral("outtt"), QStringLiteral("Output To File")), true);
    addItem(edit, QStringLiteral("randomkey"), QStringLiteral("Random Key Fill"));
    addItem(edit, QStringLiteral("rundiag"), QStringLiteral("Run Diagnostic On Key"));
    QMenu *capppp = addMenu(edit, QStringLiteral("capppp"), QStringLiteral("Capitolization"));
    QAction *allcap =
        checkable(addItem(capppp, QStringLiteral("allcap"), QStringLiteral("All Upper Case")), false);
    QAction *alllower = checkable(
        addItem(capppp, QStringLiteral("alllower"), QStringLiteral("All Lower Case")), false);

    QMenu *view = addMenu(bar, QStringLiteral("View"), QStringLiteral("View"));
    QMenu *windowsMenu = addMenu(view, QStringLiteral("Windows"), QStringLiteral("Windows"));
    checkable(addItem(windowsMenu, QStringLiteral("Keym"), QStringLiteral("Key")), true);
    checkable(addItem(windowsMenu, QStringLiteral("Inputm"), QStringLiteral("Input")), true);
    checkable(addItem(windowsMenu, QStringLiteral("Outputm"), QStringLiteral("Output")), true);
    checkable(addItem(windowsMenu, QStringLiteral("rndkeygen"), QStringLiteral("Random Key Gen")),
              false);
    QAction *reseter = addItem(view, QStringLiteral("Reseter"), QStringLiteral("Reset Windows"));
    reseter->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    reseter->setShortcutContext(Qt::WindowShortcut);

    QMenu *aboutMenu = addMenu(bar, QStringLiteral("Aboutblah"), QStringLiteral("About"));
    addItem(aboutMenu, QStringLiteral("About"), QStringLiteral("About"));

    // A checkable item has toggled its own mark by the time it reports the click.
    connect(allcap, &QAction::triggered, this, [this, alllower] { caseItemClicked(m_windows, alllower); });
    connect(alllower, &QAction::triggered, this, [this, allcap] { caseItemClicked(m_windows, allcap); });
}

void MainBar::armDefaultKeyTimer()
{
    m_timer1.start();
}

void MainBar::startUp()
{
    KeyWindow &k = m_windows.key();
    InputWindow &i = m_windows.go();
    OutputWindow &o = m_windows.output();
    Geometry::setLeft(&k, Geometry::left(this));
    Geometry::setTop(&k, Geometry::top(this) + Geometry::height(this));
    Geometry::setLeft(&i, Geometry::left(this) + Geometry::width(&k));
    Geometry::setTop(&i, Geometry::top(this) + Geometry::height(this));
    Geometry::setLeft(&o, Geometry::left(this) + Geometry::width(&k));
    Geometry::setTop(&o, Geometry::top(this) + Geometry::height(this) + Geometry::height(&i));
    o.show();
    i.show();
    k.show();
    activateWindow();
    action(QStringLiteral("outtt"))->setChecked(false);
}

void MainBar::closeEvent(QCloseEvent *event)
{
    event->accept();
    endProgram();
}

void MainBar::endProgram()
{
    m_exit();
}
