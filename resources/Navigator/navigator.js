// Hover state of a menu picture: 1 on mouse over, 0 on mouse out.
function changeImageState(img, state) {
    if (!img) return;
    if (state === 1) img.classList.add("hover");
    else img.classList.remove("hover");
}

// Stretches the table with that id to the height of the window.
function setFullHeight(id) {
    var table = document.getElementById(id);
    if (!table) return;
    var fit = function () { table.style.height = window.innerHeight + "px"; };
    fit();
    window.addEventListener("resize", fit);
}
