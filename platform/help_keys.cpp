/*
 * Finds the help section for the widget in use and opens it in the viewer. F1 reaches the
 * application's event filter as a key press, a Help button as a private event sent to its window.
 * Both then share one lookup in the section table.
 */
#include "platform/help_keys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QWidget>

#include "platform/help_viewer.h"

namespace kestrom {

namespace {

const QEvent::Type kHelpRequest = static_cast<QEvent::Type>(QEvent::registerEventType());

bool Is(const char* name, const QObject& object) {
    return object.objectName() == QLatin1StringView(name);
}

}  // namespace

QString HelpSectionOf(const QWidget& focus, std::span<const HelpSection> sections) {
    const QWidget* window = focus.window();
    // The innermost listed part wins whatever the table's order: a listed frame beats the listed
    // page around it. The walk stops short of the window, whose own entry is the last resort.
    for (const QWidget* around = &focus; around != nullptr && around != window;
         around = around->parentWidget()) {
        for (const HelpSection& s : sections) {
            if (Is(s.window, *window) && *s.part != '\0' && Is(s.part, *around)) {
                return QString::fromLatin1(s.anchor);
            }
        }
    }
    // The focus outside every part (a button row): the page that shows.
    for (const HelpSection& s : sections) {
        if (!Is(s.window, *window) || *s.part == '\0') continue;
        const auto* part = window->findChild<QWidget*>(QString::fromLatin1(s.part));
        if (part != nullptr && part->isVisibleTo(window)) return QString::fromLatin1(s.anchor);
    }
    for (const HelpSection& s : sections) {
        if (Is(s.window, *window) && *s.part == '\0') return QString::fromLatin1(s.anchor);
    }
    return {};
}

// The table and the viewer are referred to, not owned, so both must outlive this object.
HelpKeys::HelpKeys(HelpViewer& help, std::span<const HelpSection> sections, QObject* parent)
    : QObject(parent), help_(help), sections_(sections) {
    qApp->installEventFilter(this);
}

HelpKeys::~HelpKeys() { qApp->removeEventFilter(this); }

bool HelpKeys::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr) return false;
    if (event->type() == kHelpRequest) {
        // The event names just the window, so its focus widget tells the part; with no focus the
        // window itself is looked up.
        const QWidget* focus = widget->window()->focusWidget();
        return showHelpFor(focus != nullptr ? *focus : *widget);
    }
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier) return false;
    return showHelpFor(*widget);
}

bool HelpKeys::showHelpFor(const QWidget& focus) {
    const QString anchor = HelpSectionOf(focus, sections_);
    if (anchor.isEmpty()) {
        help_.showContents();
    } else {
        help_.showSection(anchor);
    }
    // Consumes the event, so F1 does not travel on to the parent widgets and ask again for each.
    return true;
}

void RequestHelp(QWidget& from) {
    QEvent request(kHelpRequest);
    // Delivered before the call returns, so the event can live on the stack.
    QCoreApplication::sendEvent(from.window(), &request);
}

QPushButton* MakeHelpButton(QWidget& window) {
    auto* button =
        new QPushButton(QCoreApplication::translate("kestrom::Wizard", "&Help"), &window);
    button->setObjectName(QStringLiteral("cmdWizHelp"));
    // In a dialog, Enter could otherwise press Help while it has the focus.
    button->setAutoDefault(false);
    QObject::connect(button, &QPushButton::clicked, &window, [&window] { RequestHelp(window); });
    return button;
}

}  // namespace kestrom
