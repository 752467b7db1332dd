#pragma once

#include "presentation/memories/library_ui.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;
class QStackedWidget;
class QToolButton;

namespace norvel {

class BottomSheet;
class BusySpinner;
class MemoriesController;
class NoteListView;
class ProviderContainer;
class TagBar;

// The Notes tab: the header (or the selection bar), the search row with the starred-only switch, the
// tag bar and the month-grouped list. It draws the providers' state; its flows are the controller's.
class MemoriesScreen : public QWidget, public LibraryUi
{
    Q_OBJECT
public:
    explicit MemoriesScreen(ProviderContainer &container, QWidget *parent = nullptr);
    ~MemoriesScreen() override;

    MemoriesController &controller() const { return *m_controller; }
    QLineEdit *searchField() const { return m_search; }
    QToolButton *starButton() const { return m_star; }
    QToolButton *trashButton() const { return m_trash; }
    QPushButton *syncButton() const { return m_sync; }
    QLabel *countLabel() const { return m_count; }
    QWidget *selectionBar() const { return m_selectionBar; }
    QLabel *selectedLabel() const { return m_selected; }
    TagBar *tagBar() const { return m_tagBar; }
    NoteListView *list() const { return m_list; }
    QPushButton *demoButton() const { return m_demo; }
    QLabel *emptyTitle() const { return m_emptyTitle; }
    // Which of skeleton, error, empty or list shows.
    QString listState() const;
    QLabel *errorLabel() const { return m_error; }

    // LibraryUi
    [[nodiscard]] QCoro::Task<std::optional<QString>> askTag() override;
    [[nodiscard]] QCoro::Task<std::optional<bool>> confirmBatchDelete(int count) override;
    [[nodiscard]] QCoro::Task<std::optional<bool>> confirmRemoveTag(QString tag, int count) override;
    void closeTagSheet() override;
    void showSnack(const QString &text, Snack kind) override;
    [[nodiscard]] QCoro::Task<std::optional<QStringList>> pickSyncLanguages(QList<MeetingNote> notes) override;
    void openNote(const QString &id) override;
    void openTrash() override;

    void showAllTagsSheet();

protected:
    void mousePressEvent(QMouseEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void paintEvent(QPaintEvent *) override;

private:
    void build();
    void refresh();
    void refreshChrome();
    // force: the language or theme changed; otherwise only a change of what the empty list means redraws.
    void refreshEmptyState(bool force = true);
    // mayPatch: only the visible notes changed, so a few changed values may be patched in place.
    void refreshList(bool mayPatch = false);
    bool patchList(const QList<MeetingNote> &notes);
    void retranslate();
    void applyTheme();
    void applyMargins();
    void pushPage(QWidget *page);

    ProviderContainer &m_container;
    MemoriesController *m_controller;
    QWidget *m_column = nullptr;
    QStackedLayout *m_headerStack = nullptr;
    QWidget *m_header = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_count = nullptr;
    QToolButton *m_trash = nullptr;
    QPushButton *m_sync = nullptr;
    BusySpinner *m_syncSpinner = nullptr;
    QWidget *m_selectionBar = nullptr;
    QLabel *m_selected = nullptr;
    QPushButton *m_selectAll = nullptr;
    QToolButton *m_closeSelection = nullptr;
    QToolButton *m_batchTag = nullptr;
    QToolButton *m_batchExport = nullptr;
    QToolButton *m_batchDelete = nullptr;
    QWidget *m_searchRow = nullptr;
    QLineEdit *m_search = nullptr;
    QAction *m_searchIcon = nullptr;
    QToolButton *m_star = nullptr;
    TagBar *m_tagBar = nullptr;
    QStackedWidget *m_body = nullptr;
    QWidget *m_skeleton = nullptr;
    QLabel *m_error = nullptr;
    QWidget *m_empty = nullptr;
    QLabel *m_emptyTitle = nullptr;
    QLabel *m_emptyHint = nullptr;
    QLabel *m_demoDesc = nullptr;
    QPushButton *m_demo = nullptr;
    NoteListView *m_list = nullptr;
    QPointer<BottomSheet> m_tagSheet;
    // What the list was last built from.
    struct Built
    {
        QList<MeetingNote> notes;
        bool searching = false;
        QString currentMonth;
    };
    std::optional<Built> m_built;
    std::optional<bool> m_emptyNoMatch;
};

} // namespace norvel
