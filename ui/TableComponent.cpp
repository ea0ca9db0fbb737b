/*
 * Implements the generic table. Data is held in its own array, and each change calls updateContent
 * so the list box asks getNumRows again and repaints. resized() turns each column's width
 * proportion into pixels and divides the height below the header into rowsPerPage rows. Rows and
 * cells are painted with the palette found in lookAndFeelChanged, and paint nothing until a
 * Palette look and feel is set. Sorting, filtering and double clicks are empty hooks here, and the
 * template is instantiated at the end for SampleInfoItem.
 */
#include "TableComponent.h"

#include <Palette.h>
#include <SampleManager.h>

namespace
{
    // Header height in unscaled pixels, used when no explicit height is set; resized() multiplies
    // it by uiScale, so 28 at scale 1.5 gives 42.
    constexpr int defaultHeaderHeight = 28;
    // Only the header's starting width; resized() replaces it with the column's share of the
    // table.
    constexpr int initialColumnWidth = 100;
    constexpr int minimumColumnWidth = 30;
    // Without the resizable, draggable or hideable flags, the user can sort but cannot change the
    // layout.
    constexpr int columnFlags = juce::TableHeaderComponent::visible | juce::TableHeaderComponent::sortable;
}

template <typename T>
TableComponent<T>::TableComponent()
{
    addAndMakeVisible (table);
    // Vertical scrolling only: column widths are derived from the table's own width in resized().
    table.getViewport()->setScrollBarsShown (true, false);
}

template <typename T>
TableComponent<T>::~TableComponent() = default;

template <typename T>
void TableComponent<T>::setHeaderHeight (int newHeight)
{
    // A value of -1 makes resized() fall back to the scaled default.
    headerHeight = newHeight;
    resized();
}

// Cells never host components: a component handed back here is deleted when the unique_ptr goes
// out of scope, and null makes the list use paintCell.
template <typename T>
juce::Component* TableComponent<T>::refreshComponentForCell (int, int, bool, juce::Component* existingComponentToUpdate)
{
    // The table hands over a component it no longer wants when no cell component is returned.
    std::unique_ptr<juce::Component> unused (existingComponentToUpdate);
    return nullptr;
}

template <typename T>
void TableComponent<T>::setData (const juce::Array<T>& newData)
{
    data = newData;
    // Makes the list ask getNumRows again and repaint the rows.
    table.updateContent();
}

template <typename T>
void TableComponent<T>::setData (juce::Array<T>&& newData)
{
    data = std::move (newData);
    table.updateContent();
}

template <typename T>
void TableComponent<T>::clearData()
{
    data.clear();
    // Frees the array's storage as well as its elements.
    data.minimiseStorageOverheads();
    table.updateContent();
}

template <typename T>
const juce::Array<T>& TableComponent<T>::getData() const
{
    return data;
}

template <typename T>
void TableComponent<T>::setSortOrder (int columnId, bool forwards)
{
    // Column ids above the header's column count are clamped to it, so id 7 with 4 columns becomes
    // 4; the hook then gets the order as if the user had picked it.
    sortOrderChanged (juce::jmin (columnId, table.getHeader().getNumColumns (false)), forwards);
    table.updateContent();
}

template <typename T>
void TableComponent<T>::setCategoryFilter (const juce::String&)
{
}

template <typename T>
int TableComponent<T>::getNumRows()
{
    return data.size();
}

template <typename T>
void TableComponent<T>::sortOrderChanged (int, bool)
{
}

template <typename T>
void TableComponent<T>::cellDoubleClicked (int, int, const juce::MouseEvent&)
{
}

template <typename T>
void TableComponent<T>::paintRowBackground (juce::Graphics& g, int, int, int, bool)
{
    // Without a palette the row is left unpainted and the list's background shows through.
    if (palette != nullptr)
        g.fillAll (palette->controlColour);
}

template <typename T>
void TableComponent<T>::paintCell (juce::Graphics& g, int rowNumber, int, int width, int height, bool)
{
    // Rows inside the data show a placeholder; rows past its end get only the separator line.
    paintCellText (g, rowNumber < getNumRows() ? "--" : juce::String(), width, height);
}

template <typename T>
void TableComponent<T>::paintCellText (juce::Graphics& g, const juce::String& text, int width, int height) const
{
    if (palette == nullptr)
        return;

    g.setColour (palette->darkControlColour.withAlpha ((juce::uint8) 0x66));
    // Drawn at y = height, so only the upper half of the 2 px stroke falls inside the cell.
    g.drawLine (0.0f, (float) height, (float) width, (float) height, 2.0f);

    if (text.isEmpty())
        return;

    g.setColour (palette->brightTextColour);
    g.setFont (palette->mainFont.withHeight (palette->mainFont.getHeight() * 0.9f));
    // The text is inset by 5 px times uiScale, drawn at 90% of the main font's height, and
    // shortened with an ellipsis when too wide.
    g.drawText (text, juce::Rectangle<int> ((int) (5.0f * palette->uiScale), 0, width - 4, height),
                juce::Justification::centredLeft, true);
}

template <typename T>
void TableComponent<T>::addColumn (const juce::String& name, int columnId, float widthProportion)
{
    // The proportion is kept so resized() can recompute the pixel width on every layout.
    columns.add ({ name, columnId, widthProportion, columnFlags });
    table.getHeader().addColumn (name, columnId, initialColumnWidth, minimumColumnWidth, -1, columnFlags);
}

template <typename T>
void TableComponent<T>::removeAllColumns()
{
    table.getHeader().removeAllColumns();
    columns.clear();
}

template <typename T>
void TableComponent<T>::resized()
{
    const auto defaultHeight = defaultHeaderHeight * (palette != nullptr ? palette->uiScale : 1.0f);
    table.setBounds (getLocalBounds());

    // With -1 the scaled default is used, e.g. 28 * 1.25 = 35.
    const auto newHeaderHeight = (int) (headerHeight == -1 ? defaultHeight : (float) headerHeight);
    table.setHeaderHeight (newHeaderHeight);

    // A zero-width table, as before the first layout, uses 20 so that the widths stay positive.
    const auto tableWidth = table.getWidth() == 0 ? 20 : table.getWidth();

    for (const auto& column : columns)
        table.getHeader().setColumnWidth (column.columnId, (int) juce::jmax (2.0f, column.widthProportion * (float) tableWidth));

    // Rows split the height below the header: 400 high with a 28 px header and 8 rows gives 46 px
    // each. Both the divisor and the result are kept at 1 or more.
    const auto rowHeight = juce::jmax (1, (getHeight() - newHeaderHeight) / juce::jmax (1, rowsPerPage));
    table.setRowHeight (rowHeight);
    // One scroll step moves one row vertically.
    table.getViewport()->setSingleStepSizes (20, rowHeight);
    table.updateContent();
}

template <typename T>
void TableComponent<T>::lookAndFeelChanged()
{
    auto* newPalette = dynamic_cast<Palette*> (&getLookAndFeel());

    // A look and feel that is not a Palette keeps the previous palette.
    if (newPalette == nullptr)
        return;

    palette = newPalette;

    table.setColour (juce::ListBox::backgroundColourId,
                     Palette::colourOr (*this, paletteColour7Id, palette->controlColour.darker (0.4f)));

    auto& header = table.getHeader();
    // The header is given the palette explicitly, along with the colours set below.
    header.setLookAndFeel (palette);
    const auto headerBackground = Palette::colourOr (*this, paletteColour6Id, palette->controlColour2);
    header.setColour (juce::TableHeaderComponent::backgroundColourId, headerBackground);
    header.setColour (juce::TableHeaderComponent::textColourId, palette->brightTextColour);
    header.setColour (juce::TableHeaderComponent::highlightColourId, headerBackground.brighter (0.4f));

    table.setLookAndFeel (palette);
}

// The member definitions live in this .cpp, so every row type used with the template has to be
// instantiated here.
template class TableComponent<SampleInfoItem>;
