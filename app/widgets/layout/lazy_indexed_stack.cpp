/*
 * Keeps one empty slot widget per page in a stacked layout and fills a slot by calling its builder
 * when the page is first needed. The lists of builders, slots and pages share one index, and a
 * null page means "not built". Builders are kept after use, because rebuildPages can need them
 * again.
 */
#include "widgets/layout/lazy_indexed_stack.h"

#include "utils/logging.h"

#include <QStackedLayout>
#include <QVBoxLayout>

LazyIndexedStack::LazyIndexedStack(QList<PageBuilder> pages, int index, QWidget* parent, bool buildFirst)
    : QWidget(parent), builders_(std::move(pages)), index_(index) {
    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    for (qsizetype i = 0; i < builders_.size(); ++i) {
        auto* slot = new QWidget;
        auto* slotLayout = new QVBoxLayout(slot);
        slotLayout->setContentsMargins(0, 0, 0, 0);
        slots_.append(slot);
        pages_.append(nullptr);
        stack_->addWidget(slot);
    }
    // index_ keeps the wrong value, so currentPage() stays null until setCurrentIndex gets a valid
    // index.
    if (index_ < 0 || index_ >= count()) {
        // A wrong start shows nothing rather than failing the window around it.
        Fimber::e(QStringLiteral("Error initializing LazyIndexedStack."),
                  HalyxException(QStringLiteral("Index %1 of %2 pages").arg(index_).arg(count())));
        return;
    }
    if (!buildFirst) return;
    activate(index_);
    stack_->setCurrentIndex(index_);
}

void LazyIndexedStack::setCurrentIndex(int index) {
    // The current index passes while its page is unbuilt, which is how the first build happens
    // after `buildFirst` was false; currentChanged is emitted then too.
    if (index < 0 || index >= count() || (index == index_ && pages_[index])) return;
    index_ = index;
    activate(index);
    stack_->setCurrentIndex(index);
    emit currentChanged(index);
}

QWidget* LazyIndexedStack::page(int index) const {
    if (index < 0 || index >= count()) return nullptr;
    return pages_[index];
}

// Needs an index in range. The page is recorded only after its builder returns, so page() gives
// null while the builder runs.
void LazyIndexedStack::activate(int index) {
    if (pages_[index]) return;
    QWidget* page = builders_[index] ? builders_[index](slots_[index]) : nullptr;
    // An empty widget stands for a missing or failed builder, so that the page counts as built and
    // is not tried again on each visit.
    if (!page) page = new QWidget(slots_[index]);
    pages_[index] = page;
    slots_[index]->layout()->addWidget(page);
}

void LazyIndexedStack::rebuildPages() {
    for (QWidget*& page : pages_) {
        if (!page) continue;
        // A page may be inside one of its own handlers: it leaves the window now and goes later.
        page->hide();
        page->setParent(nullptr);
        page->deleteLater();
        page = nullptr;
    }
    if (index_ < 0 || index_ >= count()) return;
    activate(index_);
}

#include "moc_lazy_indexed_stack.cpp"
