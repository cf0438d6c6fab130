void main() {}
/*{}*/
