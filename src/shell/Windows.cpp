#include "shell/Windows.h"

#include "cipher/InputWindow.h"
#include "cipher/OutputWindow.h"
#include "key/KeyWindow.h"
#include "shell/Geometry.h"
#include "shell/MainBar.h"

Windows::Windows(MainBar &main, Random &random, Messages &messages, FileDialogs &dialogs)
    : m_main(main), m_random(random), m_messages(messages), m_dialogs(dialogs)
{
}

Windows::~Windows()
{
    // Ending the program takes the windows down without running their close handlers.
    delete m_key;
    delete m_go;
    delete m_output;
}

Qt::WindowFlags Windows::toolFlags()
{
    return Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
}

void Windows::paintBlack(QWidget *window)
{
    QPalette p = window->palette();
    p.setColor(QPalette::Window, Qt::black);
    window->setPalette(p);
    window->setAutoFillBackground(true);
}

KeyWindow &Windows::key()
{
    if (!m_key) {
        m_key = new KeyWindow(*this);
    }
    return *m_key;
}

InputWindow &Windows::go()
{
    if (!m_go) {
        m_go = new InputWindow(*this);
    }
    return *m_go;
}

OutputWindow &Windows::output()
{
    if (!m_output) {
        m_output = new OutputWindow(*this);
        outputLoad();
    }
    return *m_output;
}

void Windows::outputLoad()
{
    QWidget *o = m_output;
    QWidget *i = &go();
    Geometry::setLeft(o, Geometry::left(i));
    Geometry::setTop(o, Geometry::top(i) + Geometry::height(i));
    Geometry::setWidth(o, Geometry::width(i));
    Geometry::setHeight(o, Geometry::height(i));
    m_main.show();
}
