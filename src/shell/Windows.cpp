#include "shell/Windows.h"

#include "cipher/InputWindow.h"
#include "cipher/OutputWindow.h"
#include "cipher/PaneState.h"
#include "cipher/Panes.h"
#include "key/ErrorWindow.h"
#include "key/KeyWindow.h"
#include "shell/AboutWindow.h"
#include "shell/Geometry.h"
#include "tools/DiagWindow.h"
#include "tools/RandomKeyWindow.h"

Windows::Windows(QWidget &mainBar, Geometry::Placer &placer, PaneState &state, Random &random,
                 Messages &messages)
    : m_mainBar(mainBar), m_placer(placer), m_state(state), m_random(random), m_messages(messages)
{}

Windows::~Windows()
{
    // Ending the program takes the windows down without running their close handlers, and
    // nothing they announce on the way reaches the routines any more.
    for (QObject *window :
         std::initializer_list<QObject *>{m_key, m_input, m_output, m_randomFill}) {
        if (window) {
            window->disconnect(this);
        }
    }
    m_panes.reset();
    delete m_randomFill;
    delete m_diagnostic;
    delete m_errors;
    delete m_about;
    delete m_key;
    delete m_output;
    delete m_input;
}

template <typename W, typename... Args> W &Windows::created(QPointer<W> &slot, Args &&...args)
{
    if (!slot) {
        slot = new W(std::forward<Args>(args)...);
        // A native window now lets the window system report its frame before it is shown,
        // where it can.
        slot->winId();
    }
    return *slot;
}

KeyWindow &Windows::key()
{
    if (!m_key) {
        KeyWindow &k = created(m_key);
        connect(&k, &KeyWindow::keyChanged, this, [this] { panes().refreshActivePane(); });
        connect(&k, &KeyWindow::legendChecked, this,
                [this](const LegendReport &report) { errors().showReport(report); });
        connect(&k, &KeyWindow::closedByUser, this, &Windows::keyWindowClosed);
        emit keyWindowCreated();
    }
    return *m_key;
}

InputWindow &Windows::input()
{
    if (!m_input) {
        InputWindow &i = created(m_input);
        connect(&i, &InputWindow::keyPressed, this, [this] { m_state.activatePlaintextSide(); });
        connect(&i, &InputWindow::typingPaused, this, [this] { panes().encipherPlaintext(); });
        connect(&i, &InputWindow::closedByUser, this, &Windows::inputWindowClosed);
    }
    return *m_input;
}

OutputWindow &Windows::output()
{
    if (!m_output) {
        OutputWindow &o = created(m_output);
        connect(&o, &OutputWindow::keyPressed, this, [this] { m_state.activateCiphertextSide(); });
        connect(&o, &OutputWindow::ciphertextChanged, this,
                [this] { panes().decipherCiphertext(); });
        connect(&o, &OutputWindow::closedByUser, this, &Windows::outputWindowClosed);
        // The load routine.
        placeOutputUnderInput();
        m_mainBar.show();
    }
    return *m_output;
}

ErrorWindow &Windows::errors()
{
    return created(m_errors);
}

AboutWindow &Windows::about()
{
    return created(m_about);
}

RandomKeyWindow &Windows::randomFill()
{
    if (!m_randomFill) {
        // The key is looked up when a fill runs: the window may come into being before the Key
        // window does.
        RandomKeyWindow &r = created(
            m_randomFill, [this]() -> KeyGrid & { return key(); }, m_random, m_messages);
        connect(&r, &RandomKeyWindow::keyFilled, this, [this] { panes().refreshPlaintextPane(); });
        connect(&r, &RandomKeyWindow::closed, this, &Windows::randomFillClosed);
    }
    return *m_randomFill;
}

DiagWindow &Windows::diagnostic()
{
    return created(m_diagnostic, [this]() -> const KeyGrid & { return key(); });
}

Panes &Windows::panes()
{
    if (!m_panes) {
        m_panes = std::make_unique<Panes>(*input().pane(), *output().pane(), key(), m_random,
                                          m_messages, m_state);
    }
    return *m_panes;
}

void Windows::placeOutputUnderInput()
{
    QWidget *o = m_output;
    QWidget *i = &input();
    m_placer.setLeft(o, m_placer.left(i));
    m_placer.setTop(o, m_placer.top(i) + m_placer.height(i));
    m_placer.setWidth(o, m_placer.width(i));
    m_placer.setHeight(o, m_placer.height(i));
}
