#pragma once

// A parsed HTML page and the few questions the download engine asks of one: an element by
// id or tag, attributes, text, and simple descendant selectors of classes, ids and tags
// (".uc-name-size a"). Built on Debian's gumbo parser, which reads any page as a browser
// would, broken markup included.

#include <QList>
#include <QString>

#include <memory>
#include <optional>

class HtmlPage;
class HtmlNode;

// One element of a page; valid while its page lives.
class HtmlElement {
public:
    QString tagName() const;
    // None when the element has no such attribute; names in any case.
    std::optional<QString> attribute(const QString& name) const;
    // The text of the element and everything below it.
    QString text() const;
    // The descendant elements of this tag (lower case), in document order.
    QList<HtmlElement> descendants(const QString& tagName = {}) const;
    // The first descendant element with this tag.
    std::optional<HtmlElement> firstDescendant(const QString& tagName) const;
    // Every child node in order: elements, text and the rest.
    QList<HtmlNode> childNodes() const;
    // The child nodes that are elements.
    QList<HtmlElement> children() const;

private:
    friend class HtmlPage;
    friend class HtmlNode;
    explicit HtmlElement(const void* node) : node_(node) {}
    const void* node_;
};

// One node of a page; valid while its page lives.
class HtmlNode {
public:
    enum class Kind { element, text, other };

    Kind kind() const;
    // The character data of a text node (white space included); empty for other nodes.
    QString textData() const;
    // The node as an element; none for text and the rest.
    std::optional<HtmlElement> element() const;

private:
    friend class HtmlElement;
    explicit HtmlNode(const void* node) : node_(node) {}
    const void* node_;
};

class HtmlPage {
public:
    explicit HtmlPage(const QString& html);
    ~HtmlPage();
    HtmlPage(const HtmlPage&) = delete;
    HtmlPage& operator=(const HtmlPage&) = delete;

    HtmlElement root() const;
    std::optional<HtmlElement> head() const;
    // The "body" of the "html" element; the parser always makes one for a page it read.
    std::optional<HtmlElement> body() const;
    std::optional<HtmlElement> elementById(const QString& id) const;
    // Elements matching a selector of space-separated steps, each a tag, ".class" or "#id"
    // (or a tag followed by them); steps are matched as descendants.
    QList<HtmlElement> select(const QString& selector) const;

private:
    struct Parsed;
    std::unique_ptr<Parsed> parsed_;
};
