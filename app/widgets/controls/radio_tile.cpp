/*
 * Builds the row of a radio tile and passes its taps on to a handler. A tap changes nothing in the
 * look by itself: the button is checked only through setSelectedLook, which the typed tile calls
 * when it is made or given a group value.
 */
#include "widgets/controls/radio_tile.h"

#include "widgets/controls/control_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>

RadioTileBase::RadioTileBase(const QString& title, QWidget* parent) : TappableRow(parent) {
    setObjectName(QStringLiteral("halyxRadioTile"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(8);
    radio_ = new QRadioButton;
    // Clicks fall through to the row, so the button cannot toggle itself.
    radio_->setAttribute(Qt::WA_TransparentForMouseEvents);
    radio_->setFocusPolicy(Qt::NoFocus);
    // Not auto-exclusive: which tile is chosen is the group value's business.
    radio_->setAutoExclusive(false);
    title_ = new QLabel(title);
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(controlThemeData(this).textTheme.style(TextStyleRole::labelLarge).toFont(font()));
    row->addWidget(radio_);
    row->addWidget(title_);
    row->addStretch(1);
}

void RadioTileBase::setSelectedLook(bool selected) { radio_->setChecked(selected); }

void RadioTileBase::tapped() {
    if (onTap_) onTap_();
}

#include "moc_radio_tile.cpp"
