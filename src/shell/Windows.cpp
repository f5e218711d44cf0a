#include "shell/Windows.h"

#include "cipher/InputWindow.h"
#include "cipher/OutputWindow.h"
#include "key/ErrorWindow.h"
#include "key/KeyWindow.h"
#include "shell/AboutWindow.h"
#include "shell/Geometry.h"
#include "shell/MainBar.h"
#include "tools/DiagWindow.h"
#include "tools/RandomKeyWindow.h"

Windows::Windows(MainBar &main, Random &random, Messages &messages, FileDialogs &dialogs)
    : m_main(main), m_random(random), m_messages(messages), m_dialogs(dialogs)
{}

Windows::~Windows()
{
    // Ending the program takes the windows down without running their close handlers.
    delete m_randomkeywin;
    delete m_diag;
    delete m_errorm;
    delete m_aboutd;
    delete m_key;
    delete m_output;
    delete m_go;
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
    return created(m_key, *this);
}

InputWindow &Windows::go()
{
    return created(m_go, *this);
}

OutputWindow &Windows::output()
{
    if (!m_output) {
        created(m_output, *this);
        // The load routine.
        placeOutputUnderInput();
        m_main.show();
    }
    return *m_output;
}

ErrorWindow &Windows::errorm()
{
    return created(m_errorm);
}

AboutWindow &Windows::aboutd()
{
    return created(m_aboutd);
}

RandomKeyWindow &Windows::randomkeywin()
{
    return created(m_randomkeywin, *this);
}

DiagWindow &Windows::diag()
{
    return created(m_diag, *this);
}

void Windows::placeOutputUnderInput()
{
    QWidget *o = m_output;
    QWidget *i = &go();
    Geometry::setLeft(o, Geometry::left(i));
    Geometry::setTop(o, Geometry::top(i) + Geometry::height(i));
    Geometry::setWidth(o, Geometry::width(i));
    Geometry::setHeight(o, Geometry::height(i));
}
