/*
 * Parses HTML text into a gumbo tree and answers lookups on it by walking that tree. HtmlPage owns
 * the text and the tree through Parsed; HtmlElement and HtmlNode hold just a bare pointer into it,
 * so they are cheap to copy and lose their meaning once the page is gone. Lookups by tag, by id
 * and by selector go through forEachDescendant, which skips text and comments. The helpers at the
 * top do the reading of gumbo's structures, and the public methods mostly wrap them.
 */
#include "utils/net/html_page.h"

#include <gumbo.h>

#include <QByteArray>
#include <QRegularExpression>
#include <QStringList>

#include <functional>

namespace {

const GumboNode* asNode(const void* node) { return static_cast<const GumboNode*>(node); }

// Templates count as elements because gumbo stores their tag, attributes and children in the same
// v.element part. The other helpers call this before touching v.element, which is valid for these
// two node types and the null check covers missing nodes.
bool isElement(const GumboNode* node) {
    return node != nullptr && (node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE);
}

QString tagOf(const GumboNode* node) {
    if (!isElement(node)) return {};
    const GumboTag tag = node->v.element.tag;
    if (tag != GUMBO_TAG_UNKNOWN) return QString::fromUtf8(gumbo_normalized_tagname(tag));
    // Unknown tags keep their written name.
    GumboStringPiece original = node->v.element.original_tag;
    // The original text is the whole written tag; this call narrows the piece to the name, so
    // <My-Tag x="1"> gives "My-Tag" and then "my-tag".
    gumbo_tag_from_original_text(&original);
    return QString::fromUtf8(original.data, static_cast<qsizetype>(original.length)).toLower();
}

// An attribute that is present but empty gives an empty string, which callers can tell apart from
// none.
std::optional<QString> attributeOf(const GumboNode* node, const QString& name) {
    if (!isElement(node)) return std::nullopt;
    const GumboVector& attributes = node->v.element.attributes;
    for (unsigned int i = 0; i < attributes.length; ++i) {
        const auto* attribute = static_cast<const GumboAttribute*>(attributes.data[i]);
        if (QString::fromUtf8(attribute->name).compare(name, Qt::CaseInsensitive) == 0) {
            return QString::fromUtf8(attribute->value);
        }
    }
    return std::nullopt;
}

// Visits a child before going below it, which gives document order. The starting node itself is
// not visited, and the recursion goes as deep as the page is nested.
void forEachDescendant(const GumboNode* node, const std::function<void(const GumboNode*)>& visit) {
    if (!isElement(node)) return;
    const GumboVector& children = node->v.element.children;
    for (unsigned int i = 0; i < children.length; ++i) {
        const auto* child = static_cast<const GumboNode*>(children.data[i]);
        if (!isElement(child)) continue;
        visit(child);
        forEachDescendant(child, visit);
    }
}

// Expects a node that is not null, since the type is read before any check. Comments add nothing,
// while the text inside script and style elements is included like any other.
void appendText(const GumboNode* node, QString& out) {
    if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE || node->type == GUMBO_NODE_CDATA) {
        out += QString::fromUtf8(node->v.text.text);
        return;
    }
    if (!isElement(node)) return;
    const GumboVector& children = node->v.element.children;
    for (unsigned int i = 0; i < children.length; ++i) appendText(static_cast<const GumboNode*>(children.data[i]), out);
}

// One step of a selector: "a", ".uc-name-size", "div.x#y".
struct SelectorStep {
    QString tag;
    QStringList classes;
    QString id;

    // Collects characters until "." or "#" ends the current part, then files the part under the
    // kind that opened it. "div.x#y" gives tag "div", classes ["x"] and id "y". A second id
    // replaces the first, and other selector signs simply stay part of the name.
    static SelectorStep parse(const QString& text) {
        SelectorStep step;
        QString current;
        QChar kind = QLatin1Char('t');
        const auto flush = [&] {
            // A step such as ".x" starts with a separator, so nothing has been collected yet and
            // no tag is set.
            if (current.isEmpty()) return;
            if (kind == QLatin1Char('.')) step.classes << current;
            else if (kind == QLatin1Char('#')) step.id = current;
            else step.tag = current.toLower();
            current.clear();
        };
        for (const QChar c : text) {
            if (c == QLatin1Char('.') || c == QLatin1Char('#')) {
                flush();
                kind = c;
            } else {
                current += c;
            }
        }
        flush();
        return step;
    }

    // Parts left empty set no condition. Tags are compared in lower case, but ids and classes must
    // match exactly, and a missing id attribute equals no wanted id.
    bool matches(const GumboNode* node) const {
        if (!tag.isEmpty() && tag != QLatin1String("*") && tagOf(node) != tag) return false;
        if (!id.isEmpty() && attributeOf(node, QStringLiteral("id")) != id) return false;
        if (!classes.isEmpty()) {
            const QStringList own = attributeOf(node, QStringLiteral("class"))
                                        .value_or(QString())
                                        .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
            // All wanted classes must be there, in whatever order: ".a.b" matches class="b c a".
            for (const QString& wanted : classes)
                if (!own.contains(wanted)) return false;
        }
        return true;
    }
};

}  // namespace

// The bytes must stay unchanged while the tree lives, because gumbo's original_tag points into
// them and tagOf reads it. The destructor body frees the tree before the members go.
struct HtmlPage::Parsed {
    QByteArray utf8;
    GumboOutput* output = nullptr;
    ~Parsed() {
        if (output != nullptr) gumbo_destroy_output(&kGumboDefaultOptions, output);
    }
};

QString HtmlElement::tagName() const { return tagOf(asNode(node_)); }

std::optional<QString> HtmlElement::attribute(const QString& name) const { return attributeOf(asNode(node_), name); }

QString HtmlElement::text() const {
    QString out;
    appendText(asNode(node_), out);
    return out;
}

// An empty tag name selects all descendant elements.
QList<HtmlElement> HtmlElement::descendants(const QString& tagName) const {
    QList<HtmlElement> found;
    const QString wanted = tagName.toLower();
    forEachDescendant(asNode(node_), [&](const GumboNode* node) {
        if (wanted.isEmpty() || tagOf(node) == wanted) found.append(HtmlElement(node));
    });
    return found;
}

// Gathers all matches before taking the first, so the cost is that of a full walk.
std::optional<HtmlElement> HtmlElement::firstDescendant(const QString& tagName) const {
    const QList<HtmlElement> found = descendants(tagName);
    if (found.isEmpty()) return std::nullopt;
    return found.first();
}

QList<HtmlNode> HtmlElement::childNodes() const {
    QList<HtmlNode> nodes;
    const GumboNode* node = asNode(node_);
    if (!isElement(node)) return nodes;
    const GumboVector& children = node->v.element.children;
    nodes.reserve(static_cast<qsizetype>(children.length));
    for (unsigned int i = 0; i < children.length; ++i) nodes.append(HtmlNode(children.data[i]));
    return nodes;
}

QList<HtmlElement> HtmlElement::children() const {
    QList<HtmlElement> elements;
    const GumboNode* node = asNode(node_);
    if (!isElement(node)) return elements;
    const GumboVector& children = node->v.element.children;
    for (unsigned int i = 0; i < children.length; ++i) {
        const auto* child = static_cast<const GumboNode*>(children.data[i]);
        if (isElement(child)) elements.append(HtmlElement(child));
    }
    return elements;
}

HtmlNode::Kind HtmlNode::kind() const {
    const GumboNode* node = asNode(node_);
    if (isElement(node)) return Kind::element;
    if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE || node->type == GUMBO_NODE_CDATA) {
        return Kind::text;
    }
    return Kind::other;
}

QString HtmlNode::textData() const {
    if (kind() != Kind::text) return {};
    return QString::fromUtf8(asNode(node_)->v.text.text);
}

std::optional<HtmlElement> HtmlNode::element() const {
    if (kind() != Kind::element) return std::nullopt;
    return HtmlElement(node_);
}

HtmlPage::HtmlPage(const QString& html) : parsed_(std::make_unique<Parsed>()) {
    parsed_->utf8 = html.toUtf8();
    parsed_->output = gumbo_parse_with_options(&kGumboDefaultOptions, parsed_->utf8.constData(),
                                               static_cast<size_t>(parsed_->utf8.size()));
}

// Defined here, where Parsed is a complete type, as the unique_ptr needs that to delete it.
HtmlPage::~HtmlPage() = default;

HtmlElement HtmlPage::root() const { return HtmlElement(parsed_->output->root); }

std::optional<HtmlElement> HtmlPage::head() const { return root().firstDescendant(QStringLiteral("head")); }

// Looks at the direct children of the root only, unlike head, which searches at any depth.
std::optional<HtmlElement> HtmlPage::body() const {
    for (const HtmlElement& child : root().children())
        if (child.tagName() == QLatin1String("body")) return child;
    return std::nullopt;
}

// Walks the page on each call. The first element in document order wins when an id occurs twice,
// and the root element itself is not examined.
std::optional<HtmlElement> HtmlPage::elementById(const QString& id) const {
    for (const HtmlElement& element : root().descendants())
        if (element.attribute(QStringLiteral("id")) == id) return element;
    return std::nullopt;
}

// Narrows a set of elements step by step, starting from the root: for ".uc-name-size a" the first
// pass finds elements of that class, the second the links below them. A selector with no steps
// finds nothing.
QList<HtmlElement> HtmlPage::select(const QString& selector) const {
    const QStringList texts = selector.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (texts.isEmpty()) return {};
    QList<SelectorStep> steps;
    for (const QString& text : texts) steps << SelectorStep::parse(text);

    QList<const GumboNode*> current{asNode(root().node_)};
    for (const SelectorStep& step : steps) {
        QList<const GumboNode*> next;
        for (const GumboNode* scope : current) {
            forEachDescendant(scope, [&](const GumboNode* node) {
                // Nested scopes reach the same element more than once: in a div within a div, "div
                // a" meets each inner link twice. The check keeps one entry, at its place in
                // document order.
                if (step.matches(node) && !next.contains(node)) next.append(node);
            });
        }
        current = std::move(next);
    }
    QList<HtmlElement> found;
    for (const GumboNode* node : current) found.append(HtmlElement(node));
    return found;
}
