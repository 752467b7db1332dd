#pragma once

#include "core/l10n/app_tr.h"
#include "presentation/shared/kit/themed_dialog.h"

#include <QPushButton>
#include <QTest>
#include <QWidget>

namespace norvel::test {

// Clicks the button whose text is the translation of `key` on the question the window shows, once one
// does; false when none came.
inline bool answerQuestion(QWidget *window, const QString &key)
{
    QPushButton *chosen = nullptr;
    (void)QTest::qWaitFor([&] {
        for (ThemedDialog *dialog : window->findChildren<ThemedDialog *>())
            for (QPushButton *b : dialog->findChildren<QPushButton *>())
                if (b->isVisible() && b->text() == AppTr::t(key))
                    chosen = b;
        return chosen != nullptr;
    });
    if (chosen)
        chosen->click();
    return chosen != nullptr;
}

} // namespace norvel::test
