#include "PdfPages.h"

namespace pdfpages {

void Open(fz_context* ctx, PdfPages& pdf)
{
    pdf.doc = pdf_create_document(ctx);
}

fz_device* BeginPage(fz_context* ctx, PdfPages& pdf, fz_rect mediabox)
{
    pdf.mediabox = mediabox;
    pdf.dev = pdf_page_write(ctx, pdf.doc, mediabox, &pdf.resources, &pdf.contents);
    return pdf.dev;
}

namespace {

// Frees what the open page holds.
void ReleasePage(fz_context* ctx, PdfPages& pdf)
{
    fz_drop_device(ctx, pdf.dev);
    pdf.dev = nullptr;
    fz_drop_buffer(ctx, pdf.contents);
    pdf.contents = nullptr;
    pdf_drop_obj(ctx, pdf.resources);
    pdf.resources = nullptr;
}

} // namespace

void EndPage(fz_context* ctx, PdfPages& pdf)
{
    pdf_obj* page = nullptr;
    fz_var(page);
    fz_try(ctx)
    {
        fz_close_device(ctx, pdf.dev);
        page = pdf_add_page(ctx, pdf.doc, pdf.mediabox, 0, pdf.resources, pdf.contents);
        pdf_obj* root = pdf_dict_getp(ctx, pdf_trailer(ctx, pdf.doc), "Root/Pages");
        if (!pdf.node || pdf.nodePages == NodeSize) {
            pdf_drop_obj(ctx, pdf.node);
            pdf.node = nullptr;
            pdf.node = pdf_add_new_dict(ctx, pdf.doc, 4);
            pdf_dict_put(ctx, pdf.node, PDF_NAME(Type), PDF_NAME(Pages));
            pdf_dict_put(ctx, pdf.node, PDF_NAME(Parent), root);
            pdf_dict_put_array(ctx, pdf.node, PDF_NAME(Kids), NodeSize);
            pdf_array_push(ctx, pdf_dict_get(ctx, root, PDF_NAME(Kids)), pdf.node);
            pdf.nodePages = 0;
        }
        pdf_dict_put(ctx, page, PDF_NAME(Parent), pdf.node);
        pdf_array_push(ctx, pdf_dict_get(ctx, pdf.node, PDF_NAME(Kids)), page);
        pdf_dict_put_int(ctx, pdf.node, PDF_NAME(Count), ++pdf.nodePages);
        pdf_dict_put_int(ctx, root, PDF_NAME(Count), ++pdf.pages);
    }
    fz_always(ctx)
    {
        pdf_drop_obj(ctx, page);
        ReleasePage(ctx, pdf);
    }
    fz_catch(ctx)
    {
        fz_rethrow(ctx);
    }
}

void DiscardPage(fz_context* ctx, PdfPages& pdf)
{
    fz_try(ctx)
        fz_close_device(ctx, pdf.dev);
    fz_always(ctx)
        ReleasePage(ctx, pdf);
    fz_catch(ctx)
        fz_rethrow(ctx);
}

void Save(fz_context* ctx, PdfPages& pdf, const char* path)
{
    // The PDF lives only until its pages are drawn, in the run folder: its fonts and page
    // contents are written as they are, which takes a third of the converter's time off and
    // spares the renderer inflating them again. Pictures keep the compression they came with.
    pdf_write_options options;
    pdf_parse_write_options(ctx, &options, "compress-images");
    pdf_save_document(ctx, pdf.doc, path, &options);
}

void Drop(fz_context* ctx, PdfPages& pdf)
{
    fz_drop_device(ctx, pdf.dev);
    fz_drop_buffer(ctx, pdf.contents);
    pdf_drop_obj(ctx, pdf.resources);
    pdf_drop_obj(ctx, pdf.node);
    pdf_drop_document(ctx, pdf.doc);
    pdf = PdfPages{};
}

} // namespace pdfpages
