/*
 * Defines the same three factory functions with blank widgets; a program can link either these or
 * the real definitions, not both.
 */
#include "halyx/settings/ui/settings_page_parts.h"

#include <QWidget>

// Empty stand-ins until the real sections are built.

QWidget* createSettingsDebugSection(ProviderContainer&, QWidget* parent)
{
    return new QWidget(parent);
}

QWidget* createCheckForUpdatesButton(ProviderContainer&, QWidget* parent)
{
    return new QWidget(parent);
}

QWidget* createLinkRegistrationButton(ProviderContainer&, QWidget* parent)
{
    return new QWidget(parent);
}
