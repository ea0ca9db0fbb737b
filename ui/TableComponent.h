#pragma once

#include <IDropShadowCapable.h>

#include <juce_gui_basics/juce_gui_basics.h>

class Palette;

/*  A table of rows of type T in a JUCE table list box whose columns share the width by fixed
    proportions and whose rows split the height into rowsPerPage rows.

    The header lets the user pick a sort column but not resize, move or hide columns; the rows
    keep the order of the data. Subclasses fill the cells. Compiled for the row types listed at
    the end of TableComponent.cpp.
*/
template <typename T>
class TableComponent : public juce::Component,
                       public juce::TableListBoxModel,
                       public IDropShadowCapable
{
public:
    struct Column
    {
        juce::String name;
        int columnId = 0;
        float widthProportion = 0.0f;
        int propertyFlags = 0;
    };

    TableComponent();
    ~TableComponent() override;

    virtual void setHeaderHeight (int newHeight);
    juce::Component* refreshComponentForCell (int rowNumber, int columnId, bool isRowSelected,
                                              juce::Component* existingComponentToUpdate) override;
    virtual void setData (const juce::Array<T>& newData);
    virtual void setData (juce::Array<T>&& newData);
    virtual void clearData();
    virtual const juce::Array<T>& getData() const;
    virtual void setSortOrder (int columnId, bool forwards);
    virtual void setCategoryFilter (const juce::String&);
    int getNumRows() override;
    void sortOrderChanged (int newSortColumnId, bool isForwards) override;
    void cellDoubleClicked (int rowNumber, int columnId, const juce::MouseEvent&) override;
    void paintRowBackground (juce::Graphics&, int rowNumber, int width, int height, bool rowIsSelected) override;
    void paintCell (juce::Graphics&, int rowNumber, int columnId, int width, int height, bool rowIsSelected) override;

    /** Appends a column with its share of the table's width. */
    void addColumn (const juce::String& name, int columnId, float widthProportion);

    /** Removes every column from the header and from the column list. */
    void removeAllColumns();

    void resized() override;
    void lookAndFeelChanged() override;

    juce::TableListBox& getTable() noexcept { return table; }

    /** How many rows fill the list's height. */
    int rowsPerPage = 8;

protected:
    /** The cell look: a separator along the bottom and, when given, one line of text. */
    void paintCellText (juce::Graphics&, const juce::String& text, int width, int height) const;

    Palette* palette = nullptr;
    juce::Array<Column> columns;
    juce::Array<T> data;
    int headerHeight = -1;

    // After the rows: the list asks its model for them while it is being built.
    juce::TableListBox table { {}, this };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TableComponent)
};
