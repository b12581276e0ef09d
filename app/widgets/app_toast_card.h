#pragma once

// The card Halyx's own toasts share (a new release, the companion mod): Halyx's icon at the
// left, a column headed by a bold title, and a close button at the top right.

class ProviderContainer;
class QFrame;
class QString;
class QVBoxLayout;

// Lays `toast` out as that card and returns the column under the title for the toast's own
// lines. The close button closes the toast.
QVBoxLayout* layOutAppToastCard(QFrame* toast, ProviderContainer& container, const QString& title);
