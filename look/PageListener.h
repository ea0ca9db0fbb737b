#pragma once

class Page;

/** Hears pages open, close and switch their sub-pages. */
class PageListener
{
public:
    virtual ~PageListener() = default;

    /** The page is about to show. */
    virtual void pageOpening (Page*) = 0;
    /** The page has closed; a listener may delete it here. */
    virtual void pageClosing (Page*) {}
    virtual void subPageSwitchedCallback (Page*) {}
    virtual void pagePopUpOpenedCallback (Page*) {}
    virtual void pagePopUpClosedCallback (Page*) {}
    virtual void requestedPageHeightChanged (Page*, int) {}
    virtual void requestedPageChanged (Page*, int) {}
    virtual void requestParentPageClose (Page*) {}
};
