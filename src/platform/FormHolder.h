#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

// A window created on first use and released when it is unloaded (closed or deleted), so that the
// next use starts from a fresh load.
template <typename W> class FormHolder {
public:
    using Factory = std::function<W*()>;

    explicit FormHolder(Factory factory) : m_factory(std::move(factory)) {}

    // The loaded window, loading it first when needed.
    W* get() {
        if (!m_window) {
            m_window = m_factory();
            m_window->setAttribute(Qt::WA_DeleteOnClose);
        }
        return m_window;
    }
    // The loaded window, or null.
    W* loaded() const { return m_window; }
    bool isLoaded() const { return !m_window.isNull(); }
    void unload() {
        if (m_window)
            delete m_window.data();
    }

private:
    Factory m_factory;
    QPointer<W> m_window;
};
